#include "Command.h"

#include <QApplication>
#include <QCursor>
#include <QString>
#include <exception>

#include "Prompts.h"

namespace views {

bool runCommand(QWidget* parent, const std::function<void()>& command) {
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    QString failure;
    try {
        command();
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    } catch (...) {
        failure = QStringLiteral("Erro desconhecido");
    }
    QApplication::restoreOverrideCursor();
    if (failure.isNull()) return true;
    Prompts::instance().error(parent, failure);
    return false;
}

void runSilently(const std::function<void()>& action) {
    try {
        action();
    } catch (...) {
    }
}

}  // namespace views
