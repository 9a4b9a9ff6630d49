/*
 * Creates the processor's editor, takes its size from it, and on destruction unhooks it from the
 * processor.
 */
#include "EmbeddedEditor.h"

EmbeddedEditor::EmbeddedEditor (juce::AudioProcessor& processorToShow)
    : processor (processorToShow),
      editor (processor.createEditorIfNeeded())
{
    setOpaque (true);

    if (editor != nullptr)
    {
        setSize (editor->getWidth(), editor->getHeight());
        addAndMakeVisible (*editor);
    }
}

EmbeddedEditor::~EmbeddedEditor()
{
    if (editor != nullptr)
    {
        // The processor has to forget its active editor first: the editor must no longer be
        // registered there when it is destroyed.
        processor.editorBeingDeleted (editor.get());
        removeChildComponent (editor.get());
        editor.reset();
    }
}

void EmbeddedEditor::attachTo (void* parentWindow)
{
    addToDesktop (0, parentWindow);
    setVisible (true);
}

void EmbeddedEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}
