// Kept apart from the frame update so that code which passes its own pages (the view tests)
// does not need the page functions linked in.

#include "views/app_update.h"
#include "views/pages.h"

namespace tarmel {

Pages standard_pages() {
    return {
        .top_panel = top_panel,
        .main_page = main_page,
        .band_monitoring_page = band_monitoring_page,
        .icon_bar = icon_bar,
        .loaddata_side_panel = loaddata_side_panel,
        .load_data_central_panel = load_data_central_panel,
        .about_page = about_page,
    };
}

}  // namespace tarmel
