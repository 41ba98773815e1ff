// The lesson in a browser page: the page's query turns into the program's
// options (see page.js), read as the command line reads them, and the
// lesson runs against the web backend.

#include <cstddef>
#include <span>

#include "app/fault_hook.h"
#include "app/lesson_run.h"
#include "app/options.h"
#include "lesson/program_identity.h"
#include "page_key_waits.h"
#include "web_backend.h"

int main(int argc, char** argv) {
    auto const parsed = app::parse_page_options(
        std::span<char const* const>(argv + 1, static_cast<std::size_t>(argc > 0 ? argc - 1 : 0)));
    if (!parsed.error.empty()) {
        runtime::web::report_start_error("locus: " + parsed.error);
        return 2;
    }
    auto const& options = parsed.options;
    if (options.seed) {
        runtime::web::show_figure_number(*options.seed);
    }

    runtime::web::WebSettings settings;
    settings.caption = lesson::ProgramCaption;
    settings.mute = options.mute;
    runtime::web::WebBackend backend(settings);
    auto const waits = web::page_key_waits(backend);
    runtime::Backend& typed = waits ? *waits : backend;
    auto const hook = app::fault_hook(typed);
    runtime::Backend& outer = hook ? *hook : typed;

    // A page has no files: the trace goes to the page itself, always, since
    // the page describes the figure from its events; the lines are kept for
    // the page's scripts only when asked for.
    runtime::web::PageTraceStream trace(!options.trace_path.empty());
    app::LessonRun lesson_run(outer, options, app::RunClock::Wall, &trace);
    // The page's tones play the points found where the picture shows them.
    lesson_run.program().on_point_found(
        [](lesson::LocusPoint point) { runtime::web::show_found_point(point.x_px, point.y_px); });
    auto const status = lesson_run.run();
    backend.finish(status);
    return status;
}
