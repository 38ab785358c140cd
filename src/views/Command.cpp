#include "Command.h"

#include <QApplication>
#include <QCursor>
#include <cstdio>
#include <exception>
#include <new>
#include <stdexcept>

#include "Prompts.h"

namespace views {

namespace {

// The error box text for `error`; null when not even that text can be made.
QString describe(const std::exception_ptr& error, const QString& what) noexcept {
    try {
        try {
            std::rethrow_exception(error);
        } catch (const std::bad_alloc&) {
            return outOfMemoryText(what);
        } catch (const std::length_error&) {
            return outOfMemoryText(what);  // a size past what any allocation can give
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        } catch (...) {
            return QStringLiteral("Erro desconhecido");
        }
    } catch (...) {
        return QString();
    }
}

// Shows `text` in the error box. Even the box can fail when memory is short: then a line goes
// to standard error instead, so that no exception leaves the command for the event loop.
void show(QWidget* parent, const QString& text) noexcept {
    try {
        if (!text.isNull()) {
            Prompts::instance().error(parent, text);
            return;
        }
    } catch (...) {
    }
    std::fputs("tavo: Memória insuficiente para mostrar o erro do comando.\n", stderr);
}

}  // namespace

QString outOfMemoryText(const QString& what) {
    return QStringLiteral("Memória insuficiente para %1.")
        .arg(what.isEmpty() ? QStringLiteral("concluir o comando") : what);
}

bool runCommand(QWidget* parent, const std::function<void()>& command, const QString& what) {
    std::exception_ptr error;
    try {
        QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        try {
            command();
        } catch (...) {
            error = std::current_exception();
        }
        QApplication::restoreOverrideCursor();
    } catch (...) {
        if (!error) error = std::current_exception();
    }
    if (!error) return true;
    show(parent, describe(error, what));
    return false;
}

void runSilently(QWidget* parent, const std::function<void()>& action) {
    try {
        action();
    } catch (const std::bad_alloc&) {
        show(parent, describe(std::current_exception(), QString()));
    } catch (...) {
    }
}

}  // namespace views
