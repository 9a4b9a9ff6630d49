/*
    Writes the LV2 bundle's descriptions at build time:

        ondravell-lv2-description BUNDLE_FOLDER BINARY_NAME
*/

#include "Lv2Description.h"

#include <iostream>

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::cerr << "usage: ondravell-lv2-description BUNDLE_FOLDER BINARY_NAME\n";
        return 2;
    }

    if (! Lv2Description::writeBundle (argv[1], argv[2]))
    {
        std::cerr << "ondravell-lv2-description: cannot write the descriptions into " << argv[1] << "\n";
        return 1;
    }

    return 0;
}
