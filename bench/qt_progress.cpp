// Times what the Qt screen spends on an operation's progress: the processing dialog is shown
// (offscreen unless QT_QPA_PLATFORM says otherwise) and its progress text changed UPDATES times,
// once as a copy changes it (a pump step after each update, as after each block: the screen
// paces the draws) and once with no pump in between (each update drawn, as a dialog being filled
// in is, and as every update was drawn before the screen paced them). Prints the time per update
// and the draws each way, to set against a block's input and output; a copy makes about a hundred
// updates a medium.
//
//   qt-progress [UPDATES]     (default 100000)

#include <QLabel>

#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/qt/qt_screen.h"
#include "platform/ui/screen.h"
#include "program/product_identity.h"
#include "res/program_resources.h"

namespace {

constexpr ui::HWND kDialog = 2;
constexpr int kProcessingDialog = 102;
constexpr int kProgress = 132;

// The screen reports nothing here that anyone needs.
class NoInput final : public ui::ScreenInput {
public:
    void PostMessage(ui::HWND, ui::UINT, ui::WPARAM, ui::LPARAM) override {}
    void ButtonClicked(ui::HWND, int) override {}
    void ItemSelected(ui::HWND, int, int) override {}
    void TextTyped(ui::HWND, int, std::string_view) override {}
};

double Nanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) * 1e9 + static_cast<double>(now.tv_nsec);
}

struct Timed {
    double nanosecondsPerUpdate;
    long draws;
};

// The progress text of update i, as the copy writes it: this medium's and the whole set's share.
std::string ProgressText(long i, long updates)
{
    char text[100];
    // This file is compiled as UTF-8 like the Qt layer: the text is spelled in code page 932
    // bytes, "このﾃﾞｨｽｸ: N %  全体: M %".
    std::snprintf(text, sizeof text,
                  "\x82\xb1\x82\xcc\xc3\xde\xa8\xbd\xb8"
                  ": %ld %%  "
                  "\x91\x53\x91\xcc"
                  ": %ld %%",
                  i % 101, i * 100 / updates);
    return text;
}

Timed Run(qtscreen::QtScreen& screen, QLabel& label, long updates, bool pumped)
{
    long draws = 0;
    QString shown = label.text();
    const double start = Nanoseconds();
    for (long i = 0; i < updates; ++i) {
        screen.SetDlgItemText(kDialog, kProgress, ProgressText(i, updates));
        if (pumped) {
            screen.ProcessPendingEvents();
        }
        if (label.text() != shown) {
            shown = label.text();
            ++draws;
        }
    }
    return {(Nanoseconds() - start) / static_cast<double>(updates), draws};
}

} // namespace

int main(int argc, char** argv)
{
    platform::SetProgramIdentity(ProductIdentity("qt-progress"));
    const long updates = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 100'000;
    if (argc > 2 || updates <= 0) {
        std::fprintf(stderr, "usage: qt-progress [UPDATES]\n");
        return 2;
    }
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    int qtArguments = 1;
    qtscreen::QtScreen screen(qtArguments, argv);
    NoInput input;
    screen.Connect(input);
    const ui::DialogTemplate* processing = nullptr;
    for (const ui::DialogTemplate& dialog : res::ProgramResources().dialogs) {
        if (dialog.id == kProcessingDialog) {
            processing = &dialog;
        }
    }
    if (processing == nullptr) {
        std::fprintf(stderr, "qt-progress: no processing dialog among the resources\n");
        return 1;
    }
    screen.CreateDialogWindow(kDialog, *processing, ui::kNoWindow);
    screen.ShowWindow(kDialog, true);
    auto* label = screen.Widget(kDialog)->findChild<QLabel*>(QString::number(kProgress));
    if (label == nullptr) {
        std::fprintf(stderr, "qt-progress: no progress text in the processing dialog\n");
        return 1;
    }
    // Unpaced first: a text kept for its interval's end waits for the event loop to draw it.
    const Timed drawn = Run(screen, *label, updates, false);
    const Timed paced = Run(screen, *label, updates, true);
    std::printf("%-48s %9.0f ns  %7ld draws\n", "update with a pump step after it (a copy)", paced.nanosecondsPerUpdate,
                paced.draws);
    std::printf("%-48s %9.0f ns  %7ld draws\n", "update drawn at once (no pump in between)", drawn.nanosecondsPerUpdate,
                drawn.draws);
    return 0;
}
