#include <utility>

#include "model/app.h"
#include "model/config.h"
#include "model/main_panel_device.h"

namespace tarmel {

App App::start(Services services) {
    App app = create(std::move(services));

    // A start without an instrument is normal: the first frame shows the warning and retries.
    connect_and_identify(app);

    const std::string url = app.services.release_list_url.empty()
                                ? std::string(DEFAULT_RELEASE_LIST_URL)
                                : app.services.release_list_url;
    ConfigCheckResult check =
        load_config_and_check_updates(app.services.app_data_dir, *app.services.clock, url);
    app.config = std::move(check.config);
    app.update_status = static_cast<std::int32_t>(check.status);
    app.available_update = std::move(check.update);

    // With a newer release on offer the update notice writes the date once the user answers.
    if (check.status == UpdateCheckStatus::Checked && !app.available_update && app.config) {
        save_config(app.services.app_data_dir, *app.config, rfc3339_now(*app.services.clock));
    }
    app.updates_ignored_at_start = app.config && app.config->ignore_updates;
    return app;
}

}  // namespace tarmel
