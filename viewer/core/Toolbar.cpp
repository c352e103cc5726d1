/*
 * Describes the toolbar as static tables and pure functions. toolbarButtons gives each button's
 * key, tooltip, image key, kind and tool number, in left-to-right order. toolOfKey looks a key up
 * in that list, toolCursor maps a tool number to a cursor code, and layerButtonStates derives the
 * enabled state of twelve layer-dependent buttons from a Theme. buttonsDisabledWhileLoading lists
 * the same twelve keys, and rationaleEnabledFor tests a map name.
 */
#include "viewer/core/Toolbar.h"

#include "viewer/core/Theme.h"

namespace tractview::core {

const std::vector<ToolbarButton>& toolbarButtons() {
    using K = ButtonKind;
    // Built once on first call. Only Tool entries carry a tool number, and the image key may
    // differ from the button key ("fe" uses "fullextent", "query" uses "config").
    static const std::vector<ToolbarButton> buttons = {
        {"redraw", "Redraw Map (or right click on map)", "redraw", K::Action, -1},
        {"fe", "Full Map View", "fullextent", K::Action, -1},
        {"zoomprevious", "Zoom to previous view", "zoomprevious", K::Action, -1},
        {"saveshp", "Save current layer as shapefile", "saveshp", K::Action, -1},
        {"zi", "Zoom In", "zoomin", K::Tool, tool::ZoomIn},
        {"zo", "Zoom Out", "zoomout", K::Tool, tool::ZoomOut},
        {"pan", "Pan", "pan", K::Tool, tool::Pan},
        {"id", "Identify", "identify", K::Tool, tool::Identify},
        {"rationale", "Select a tract and display the rationale", "rationale", K::Tool,
         tool::Rationale},
        {"hotlink", "Hotlink to Photos", "hotlink", K::Tool, tool::HotLink},
        {"spsel", "Select Features", "spsel", K::Tool, tool::SelectFeatures},
        {"featrec", "Go To Feature's Record", "featrec", K::Tool, tool::FeatureRecord},
        {"find", "Find features", "find", K::Action, -1},
        {"query", "Query", "config", K::Action, -1},
        {"thmonthm", "Select Other Layer's Features With Current Selection", "thmonthm", K::Action,
         -1},
        {"clearsel", "Clear Selection", "clearsel", K::Action, -1},
        {"table", "Show Table", "table", K::Action, -1},
        {"exptable", "Export Table", "exptable", K::Action, -1},
        {"Chart", "", "Chart", K::Action, -1},
        {"html", "Description", "html", K::Action, -1},
        {"maptips", "Map Tips Toggle", "maptip", K::Toggle, -1},
        {"print", "Print Map", "print", K::Action, -1},
        {"exit", "Exit Plexora", "exit", K::Action, -1},
    };
    return buttons;
}

int toolCursor(int toolNumber) {
    switch (toolNumber) {
        case tool::ZoomOut:
            return 52;
        case tool::Pan:
            return 53;
        case tool::Identify:
            return 55;
        case tool::HotLink:
            return 57;
        case tool::SelectFeatures:
            return 2;
        case tool::FeatureRecord:
            return 4;
        case tool::Rationale:
            return 14;
        // ZoomIn and any number not listed above, such as 7, get 51. The Rationale code 14 matches
        // kRationaleCursor in TractRationale.cpp.
        default:
            return 51;
    }
}

int toolOfKey(const std::string& key) {
    for (const auto& button : toolbarButtons()) {
        // Only Tool buttons match, and the comparison is case-sensitive. "pan" gives 2, while
        // "redraw" (an Action) and "Pan" both fall through to ZoomIn, 0.
        if (button.kind == ButtonKind::Tool && key == button.key) {
            return button.tool;
        }
    }
    return tool::ZoomIn;
}

std::map<std::string, bool> layerButtonStates(const Theme* r) {
    // Each flag is false when r is null, so every entry is false then.
    const bool selection = r && r->hasSelection();
    const bool table = r && r->Table;
    const bool id = r && !r->idFieldNm.empty();
    // For example, a layer with an id field and a selection but no open table window enables
    // spsel, query, id, table, clearsel and thmonthm, but not featrec, exptable or Chart.
    return {
        {"maptips", r && !r->LabelField.empty()},
        {"spsel", id},
        {"query", id},
        {"id", id},
        {"table", id && selection},
        {"featrec", table && selection},
        {"exptable", table && selection},
        {"Chart", table && selection},
        {"clearsel", selection},
        {"thmonthm", selection},
        {"hotlink", r && !r->HotLinkField.empty()},
        {"html", r && !r->Html.empty()},
    };
}

const std::vector<std::string>& buttonsDisabledWhileLoading() {
    // These are the same twelve keys that layerButtonStates returns.
    static const std::vector<std::string> keys = {"id",       "hotlink",  "spsel",    "featrec",
                                                  "query",    "thmonthm", "clearsel", "table",
                                                  "exptable", "Chart",    "html",     "maptips"};
    return keys;
}

bool rationaleEnabledFor(const std::string& mapName) {
    // Exact, case-sensitive match on the two names.
    return mapName == "Conterminous US" || mapName == "Alaska";
}

}  // namespace tractview::core
