#pragma once

class QWidget;

namespace report {
class Report;
}  // namespace report

namespace preview {

class PreviewHooks;
struct PreviewExtras;

// Shows `report` in the preview window, modal and maximized in front of `parent`, and returns
// once the window has been closed. With `discardPrepared` the pages of the previous show go
// first; otherwise the new pages follow them. The report is built from the window's own event
// loop right after it opens, a slice at a time; problems met are shown in one "Erro" box and
// the window stays open with what was built. Dialogs go through `hooks` (nullptr: the hooks in
// force, see previewHooks()). `extras` (copied; nullptr: none) adds commands and adjusts prints.
// Running out of memory while building keeps the pages made so far and says so in the window;
// when not even that can be done, the window closes, the pages are dropped and this throws
// std::bad_alloc. Throws nothing else of its own.
void ShowReport(report::Report& report, QWidget* parent, bool discardPrepared = true,
                PreviewHooks* hooks = nullptr, const PreviewExtras* extras = nullptr);

}  // namespace preview
