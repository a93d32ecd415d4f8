// What only the engine files (window, view, scheme, message channel, native
// dialogs) share: the GTK and WebKit side of the layer.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "gobject_ptr.hpp"
#include "internal.hpp"

namespace webhost {

// The custom scheme's handler: assets and the IPC endpoint.
void serve_request(WebKitURISchemeRequest* request, gpointer inner);

// Registers the bridge's message channel on the window's content manager.
void connect_channel(WebKitUserContentManager* content, AppHandle::Inner* inner);

}  // namespace webhost
