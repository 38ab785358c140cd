#pragma once

#include <functional>

class QWidget;

namespace views {

// Runs one command handler: a busy cursor while it runs, and any error it raises is shown
// in an error box (through Prompts) with the error's text; the program keeps running.
// This is the one place that catches command errors. Returns false when the command failed.
bool runCommand(QWidget* parent, const std::function<void()>& command);

// Runs `action` and drops any error it raises without a message.
void runSilently(const std::function<void()>& action);

}  // namespace views
