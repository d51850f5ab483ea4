// Stand-ins for the page functions that the views library does not define yet, so that the
// program links and runs while those pages are being built. src/CMakeLists.txt defines
// TARMEL_PENDING_<function> for each one it finds no definition of; once every page has landed,
// this file compiles to nothing.

#include "model/app.h"
#include "ui/widgets.h"
#include "views/pages.h"

namespace tarmel {

namespace {

[[maybe_unused]] void empty_central_panel() {
    ui::Panel central = ui::Panel::central();
}

}  // namespace

#ifdef TARMEL_PENDING_top_panel
void top_panel(App&) {}
#endif
#ifdef TARMEL_PENDING_main_page
void main_page(App&) {
    empty_central_panel();
}
#endif
#ifdef TARMEL_PENDING_band_monitoring_page
void band_monitoring_page(App&) {
    empty_central_panel();
}
#endif
#ifdef TARMEL_PENDING_icon_bar
void icon_bar(App&) {}
#endif
#ifdef TARMEL_PENDING_loaddata_side_panel
void loaddata_side_panel(App&) {}
#endif
#ifdef TARMEL_PENDING_load_data_central_panel
void load_data_central_panel(App&) {}
#endif
#ifdef TARMEL_PENDING_about_page
void about_page(App&) {
    empty_central_panel();
}
#endif

}  // namespace tarmel
