#include "PluginEditor.h"

#include "compressor/processor/Parameters.h"
#include "keybus/Listing.h"

namespace
{
constexpr int kMenuCentreX = 840, kMenuBottom = 200, kMenuTopLimit = 7, kMenuTopFallback = 6;
// A longer list scrolls inside the menu, which always ends within the window.
constexpr int kMenuMaxHeight = QF8526Editor::kCanvasHeight - 2 * kMenuTopFallback;
constexpr float kActivityGain = 1.5f;

/** Dot opacity for a sender's published peak level. */
float activity (float level) { return std::min (1.0f, std::max (0.0f, std::sqrt (level) * kActivityGain)); }
} // namespace

void QF8526Editor::openSourceMenu()
{
    catcher.setVisible (true);
    catcher.toFront (false);

    juce::Array<ui::KeySource> rows;
    if (const keybus::Region* region = processor.getKeyBus())
        for (const auto& source : keybus::listSources (*region, keybus::nowMs()))
            rows.add ({ juce::String::fromUTF8 (source.name.c_str()), activity (source.level) });

    menu.setSources (rows);
    menu.currentName = processor.getKeySource();
    menu.delayMs = processor.getKeyDelayMs();
    menu.heldDelayMs = processor.getHeldKeyDelayMs();

    const int height = ui::SourceMenu::heightFor (rows.size(), kMenuMaxHeight);
    menu.setSize (ui::SourceMenu::kWidth, height);
    menu.setVisible (true);
    menu.toFront (false);
    menu.repaint();
    const int y = kMenuBottom - height;
    menu.setTopLeftPosition (kMenuCentreX - ui::SourceMenu::kWidth / 2, y < kMenuTopLimit ? kMenuTopFallback : y);
    menu.toFront (false);
    // With the keyboard focus the menu hears Escape, and it closes when the focus goes elsewhere.
    menu.grabKeyboardFocus();
}

void QF8526Editor::closeSourceMenu()
{
    menu.setVisible (false);
    catcher.setVisible (false);
}

void QF8526Editor::pickSource (const juce::String& name)
{
    processor.setKeySource (name);
    if (auto* key = processor.getParameterTree().getParameter (pid::kKey))
        key->setValueNotifyingHost (1.0f);
}
