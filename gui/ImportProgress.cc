#include "gui/ImportProgress.h"

#include <utility>

#include <glib/gi18n-lib.h>

#include <glibmm/main.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/progressbar.h>
#include <gtkmm/window.h>

#include "gui/MessageText.h"

namespace folianto {

namespace {

// How long a reading runs before its progress is shown, and how often the bar follows it.
constexpr unsigned int momentMs = 300;
constexpr unsigned int tickMs = 100;

} // namespace

ImportProgress::ImportProgress(Gtk::Window& window) : window(window) {
    done.connect(sigc::mem_fun(*this, &ImportProgress::onDone));
}

ImportProgress::~ImportProgress() {
    stop();
}

bool ImportProgress::start(const std::string& name, Reading reading, Finished whenFinished,
                           Failed whenFailed) {
    if (running())
        return false;
    progress = std::make_unique<ReadProgress>();
    ended = false;
    books.reset();
    failure = nullptr;
    finished = std::move(whenFinished);
    failed = std::move(whenFailed);
    fileName = name;
    auto read = [this, reading = std::move(reading), &shared = *progress] {
        try {
            books.emplace(reading(shared));
        } catch (...) {
            failure = std::current_exception();
        }
        ended = true;
        done.emit();
    };
    thread.emplace(read);
    if (!thread->threaded()) {
        // No room for a thread: the reading ran here, the window waiting for it.
        thread.reset();
        return true;
    }
    showTimer = Glib::signal_timeout().connect(
        [this] {
            showBox();
            return false;
        },
        momentMs);
    return true;
}

bool ImportProgress::running() const {
    return thread || static_cast<bool>(finished);
}

void ImportProgress::stop() {
    if (progress)
        progress->cancel();
    thread.reset();
    hideBox();
    books.reset();
    failure = nullptr;
    finished = nullptr;
    failed = nullptr;
}

void ImportProgress::onDone() {
    // A stopped reading, or one whose word came after it was stopped, says nothing.
    if (!ended || !finished)
        return;
    thread.reset();
    hideBox();
    Finished whenFinished = std::exchange(finished, nullptr);
    Failed whenFailed = std::exchange(failed, nullptr);
    std::optional<ImportedBooks> read = std::exchange(books, std::nullopt);
    std::exception_ptr why = std::exchange(failure, nullptr);
    // A reading that ended before it saw Cancel gives nothing either.
    if (progress->cancelled())
        return;
    if (why) {
        try {
            std::rethrow_exception(why);
        } catch (const ReadProgress::Cancelled&) {
            // The user stopped it: nothing to tell.
            return;
        } catch (...) {
            whenFailed(std::current_exception());
        }
        return;
    }
    whenFinished(*read);
}

void ImportProgress::showBox() {
    if (!thread || progress->cancelled())
        return;
    // TRANSLATORS: in the box that shows the reading of a file to import, the file's name.
    box = std::make_unique<Gtk::MessageDialog>(
        window, messageText::printed(_("Reading %s\u2026"), fileName.c_str()), false,
        Gtk::MESSAGE_OTHER, Gtk::BUTTONS_NONE, true);
    // TRANSLATORS: below the reading's progress bar.
    box->set_secondary_text(_("Nothing changes until you say \u201cImport\u201d."));
    bar = Gtk::manage(new Gtk::ProgressBar);
    bar->set_show_text(true);
    bar->set_fraction(progress->fraction());
    box->get_message_area()->pack_start(*bar, Gtk::PACK_SHRINK, 6);
    bar->show();
    box->add_button(_("Cancel"), Gtk::RESPONSE_CANCEL);
    box->signal_response().connect(sigc::mem_fun(*this, &ImportProgress::onResponse));
    box->show();
    tickTimer =
        Glib::signal_timeout().connect(sigc::mem_fun(*this, &ImportProgress::onTick), tickMs);
}

bool ImportProgress::onTick() {
    if (bar)
        bar->set_fraction(progress->fraction());
    return true;
}

void ImportProgress::onResponse(int) {
    // Cancel, Escape or the box closed: the reading stops, and its end says nothing. The box
    // goes once the reading has ended, not inside its own signal.
    progress->cancel();
    tickTimer.disconnect();
    box->hide();
}

void ImportProgress::hideBox() {
    showTimer.disconnect();
    tickTimer.disconnect();
    bar = nullptr;
    if (box) {
        box->hide();
        box.reset();
    }
}

} // namespace folianto
