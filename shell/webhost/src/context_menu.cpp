/*
 * Chooses which context-menu items the web view keeps: none unless the click was on editable
 * content, otherwise every item but `Other`, in offered order, each kind at its first offer only;
 * `menu_item_name` names each kind.
 */
#include "webhost/context_menu.hpp"

namespace webhost {

std::vector<std::size_t> kept_menu_items(const std::vector<MenuItem>& offered, bool editable) {
    std::vector<std::size_t> kept;
    // Outside editable content the list stays empty, and the engine then shows no menu.
    if (!editable) return kept;
    bool seen[4] = {};
    for (std::size_t i = 0; i < offered.size(); ++i) {
        MenuItem item = offered[i];
        if (item == MenuItem::Other) continue;
        // An item offered twice is shown once.
        bool& was = seen[static_cast<int>(item)];
        if (was) continue;
        was = true;
        // For example, offered [Copy, Other, Copy, Paste] over an editable field keeps indices 0
        // and 3.
        kept.push_back(i);
    }
    return kept;
}

std::string_view menu_item_name(MenuItem item) {
    switch (item) {
        case MenuItem::Cut:
            return "cut";
        case MenuItem::Copy:
            return "copy";
        case MenuItem::Paste:
            return "paste";
        case MenuItem::SelectAll:
            return "select all";
        case MenuItem::Other:
            break;
    }
    return "other";
}

}  // namespace webhost
