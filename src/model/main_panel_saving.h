#pragma once

// The rules behind the Main Panel's saving controls: when a save may start, the single save with
// its result and log records, the start of a multi-spectra capture with its freeze estimate, the
// periodic "Stop", the servicing of the requests the frame update raises, the automatic include
// flags and the display time of the save status line. The views draw; these decide.

#include <chrono>
#include <optional>
#include <string>

namespace tarmel {

struct App;
struct SaveOptions;

// Seconds on the clock that save and load results are stamped with and that the status lines
// compare against. It is App's monotonic clock, so tests move it with their fake clock.
double frame_clock_seconds(const App& app);

// A file name was typed, or names are made automatically.
bool has_file_name(const SaveOptions& options);
// "Save Single Spectrum" by its own rule: a name, and at least one trace holding a spectrum.
bool single_save_allowed(const App& app);
// "Save Multi Spectra" by its own rule: a name and a connected device.
bool multi_save_allowed(const App& app);

// Writes the single-spectrum file and records the outcome for the top bar's status line (time,
// failure flag, dismissal cleared) and in the log. The top bar then shows this result.
void save_single_and_record(App& app, double now);

// A multi-spectra capture is under way: running or due to start, or its series taken but not yet
// written. Its capture mode must not change then, since the frame update and the file writer act
// on the mode they find, and no key starts another capture.
bool multi_capture_under_way(const App& app);

// How long a burst of App.multi_count frames keeps the program frozen: the exposure (at least
// 0.1 ms) plus 2.4 ms of transfer per frame, in whole nanoseconds.
std::chrono::nanoseconds burst_freeze_estimate(const App& app);

// The start of a multi-spectra capture in App.capture_mode: a periodic capture starts at once
// with a new file; a burst or triggered capture that would freeze the program for a second or
// more asks first through the freeze warning, otherwise it is handed to the frame update. A
// periodic capture already running is ended first as "Stop" ends it, with the row measured in
// this frame written to its own file.
void start_multi_capture(App& app, double now);
// "Stop" of a periodic capture: the file is finished, which reports a failure of the file or
// of any of its rows instead of a success.
void stop_periodic_capture(App& app, double now);
// Writes what the frame update handed over: a finished burst or triggered series, the latest
// periodic spectrum, the end of a periodic capture. Each request is cleared as it is served, so
// calling this more than once in a frame does nothing more.
void service_multi_requests(App& app, double now);

// Switches an include flag on once when its spectrum appears, and drops the flag (and any
// computed trace mode for the rows) when its spectrum goes.
void update_auto_includes(App& app);

// Whether a save or load result stamped at `at` still shows at `now`: for at least
// `min_seconds`, and after that until the pointer has moved (`dismissed`). Before the first
// result of its kind (`at` is -inf) nothing shows, even while another kind's result holds the
// shared dismissal flag open.
bool result_status_visible(double at, double now, bool dismissed, double min_seconds);

// Whether a result stamped at `saved_at` still shows at `now`: for at least 2 s, and after that
// until the pointer has moved (`dismissed`). A kind of file never saved shows nothing, even while
// another kind's result holds the shared dismissal flag open.
bool save_status_visible(double saved_at, double now, bool dismissed);

// The result the Main Panel's status line shows: the multi-spectra one after a multi-spectra
// start, else the single one.
struct SaveResult {
    double saved_at;
    bool failed;
};
SaveResult main_panel_save_result(const App& app);

}  // namespace tarmel
