// What the web view's own context menu may offer. A desktop program has no
// navigation menu: outside editable fields only the page's own menus show
// (none where the page has none), and in an editable field at most the
// editing items. Pure values, so they are tested without a window.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace webhost {

// The engine's proposed items, as far as the rule tells them apart.
enum class MenuItem { Cut, Copy, Paste, SelectAll, Other };

// The positions in `offered` of the items to show, in their order; none
// means no menu at all. `editable`: the menu was asked for in an editable field.
std::vector<std::size_t> kept_menu_items(const std::vector<MenuItem>& offered, bool editable);

// "cut", "copy", "paste", "select all"; "other" for the rest.
std::string_view menu_item_name(MenuItem item);

}  // namespace webhost
