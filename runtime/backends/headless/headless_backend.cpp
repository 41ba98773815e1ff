/*
 * Plays a key script into the program from pump_events, which the core calls again and again. Each
 * call first gives the recording its frame, then runs script items from m_next until one has to
 * wait, a key or a close is delivered, or a file fails. present only counts the frame and leaves a
 * mark for the next pump.
 */
#include "headless_backend.h"

#include "picture_files.h"
#include "whole_file.h"

namespace runtime::headless {

void HeadlessBackend::present(RgbFrame const&) {
    ++m_frames;
    // The core takes events right after it presents, at the same virtual
    // time: the recording gets the frame there.
    m_presented = true;
}

void HeadlessBackend::record(io::GifRecording& recording) {
    m_recording = &recording;
    m_record_from_start = true;
    // The first record item alone decides: {record on} means recording waits for it, while {record
    // off}, or no record item, means recording from the start.
    for (std::size_t i = 0; i < m_script.other_count(); ++i) {
        auto const item = m_script.other(i);
        if (auto const* record = std::get_if<ScriptRecord>(&item)) {
            m_record_from_start = !record->on;
            break;
        }
    }
}

void HeadlessBackend::report_fatal(std::string_view message) { *m_errors << message << std::flush; }

bool HeadlessBackend::run_file_item(Host& host, ScriptItem const& item) {
    std::string reason;
    if (auto const* shot = std::get_if<ScriptShot>(&item);
        shot != nullptr && !io::write_png(shot->path, host.picture(), reason)) {
        return not_written(host, shot->path, reason);
    }
    if (auto const* text = std::get_if<ScriptText>(&item);
        text != nullptr && !io::write_text_file(text->path, host.text_dump(), reason)) {
        return not_written(host, text->path, reason);
    }
    return true;
}

bool HeadlessBackend::not_written(Host& host, std::string const& path, std::string const& reason) {
    // A non-empty m_write_error also makes each later pump_events return before it runs an item.
    m_write_error = io::cannot_write(path, reason);
    *m_errors << "locus: " << m_write_error << '\n';
    host.request_stop(StopReason::Script);
    return false;
}

void HeadlessBackend::pump_events(Host& host) {
    if (m_recording != nullptr) {
        if (m_presented) {
            m_recording->frame(host.picture(), host.virtual_now_us());
        } else if (m_record_from_start) {
            m_recording->start(host.picture(), host.virtual_now_us());
        }
        // Cleared on the first pump, so a recording that a script item stops later is not started
        // again here.
        m_record_from_start = false;
    }
    m_presented = false;
    // A file that could not be written ends the run; until the core gets to
    // the stop, no further item may run.
    if (!m_write_error.empty()) {
        return;
    }
    while (m_next != m_end) {
        auto const item = m_script.item_at(m_next);
        if (auto const* wait = std::get_if<ScriptWait>(&item)) {
            // m_next stays on the wait, so the next pump asks about the same one again.
            if (!m_wait.over(host, wait->duration_us)) {
                return;
            }
            m_after_wait = true;
            m_next = m_script.next(m_next);
            continue;
        }
        // Record, shot and text items leave m_after_wait set, so several in a row run in one pump
        // after a wait; a key or a close clears it.
        auto const due = m_after_wait || (host.waiting_for_keyboard() && host.key_queue_empty());
        if (!due) {
            return;
        }
        // Moved on before the item runs, since the branches below may return and the item must not
        // run twice.
        m_next = m_script.next(m_next);
        if (auto const* key = std::get_if<ScriptKey>(&item)) {
            m_after_wait = false;
            host.press(key->key);
            return;
        }
        if (auto const* record = std::get_if<ScriptRecord>(&item)) {
            if (m_recording != nullptr && record->on) {
                m_recording->start(host.picture(), host.virtual_now_us());
            } else if (m_recording != nullptr) {
                m_recording->stop(host.picture(), host.virtual_now_us());
            }
            continue;
        }
        if (std::holds_alternative<ScriptClose>(item)) {
            m_after_wait = false;
            host.request_close();
            return;
        }
        if (!run_file_item(host, item)) {
            return;
        }
    }
    // Keys still in the queue hold off the stop, so the program reads the script's last key first.
    if (host.waiting_for_keyboard() && host.key_queue_empty()) {
        host.request_stop(StopReason::Script);
    }
}

}  // namespace runtime::headless
