#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace views {

// Runs one command handler: a busy cursor while it runs, and any error it raises is shown
// in an error box (through Prompts) with the error's text; the program keeps running.
// Running out of memory shows "Memória insuficiente para <what>." instead of the library's
// text (`what` names the command, as in "ler o arquivo"; empty: "concluir o comando").
// This is the one place that catches command errors. Returns false when the command failed.
bool runCommand(QWidget* parent, const std::function<void()>& command,
                const QString& what = QString());

// Runs `action` and drops any error it raises without a message, but for running out of
// memory, which is shown as runCommand shows it.
void runSilently(QWidget* parent, const std::function<void()>& action);

// The text runCommand shows for running out of memory while doing `what`.
QString outOfMemoryText(const QString& what = QString());

}  // namespace views
