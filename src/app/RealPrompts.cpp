#include "RealPrompts.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QMessageBox>

#include "DualListDialog.h"

namespace app {

namespace {

// Message boxes carry the program's default title (the executable's name).
QString boxTitle() {
    return QCoreApplication::applicationName();
}

// Both bet-file dialogs: one "XML Files" filter, "xml" added to a typed name without an
// extension, the last confirmed name offered again, title and folder left to the system.
QString runFileDialog(QWidget* parent, const QString& lastName, QFileDialog::AcceptMode mode) {
    QFileDialog dialog(parent);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(QFileDialog::AnyFile);  // the open dialog does not require an existing file
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    dialog.setOption(QFileDialog::HideNameFilterDetails, true);
    dialog.setNameFilter(QStringLiteral("XML Files (*.xml)"));
    dialog.setDefaultSuffix(QStringLiteral("xml"));
    dialog.setSizeGripEnabled(true);
    if (!lastName.isEmpty()) dialog.selectFile(lastName);
    if (dialog.exec() != QDialog::Accepted) return {};
    const QStringList files = dialog.selectedFiles();
    return files.isEmpty() ? QString() : files.first();
}

}  // namespace

void RealPrompts::error(QWidget* parent, const QString& text) {
    QMessageBox::critical(parent, boxTitle(), text);
}

void RealPrompts::warning(QWidget* parent, const QString& text) {
    QMessageBox::warning(parent, boxTitle(), text);
}

bool RealPrompts::confirm(QWidget* parent, const QString& text) {
    return QMessageBox::question(parent, boxTitle(), text, QMessageBox::Ok | QMessageBox::Cancel,
                                 QMessageBox::Ok) == QMessageBox::Ok;
}

QString RealPrompts::saveFileName(QWidget* parent, const QString& lastName) {
    return runFileDialog(parent, lastName, QFileDialog::AcceptSave);
}

QString RealPrompts::openFileName(QWidget* parent, const QString& lastName) {
    return runFileDialog(parent, lastName, QFileDialog::AcceptOpen);
}

bool RealPrompts::dualList(QWidget* parent, QStringList& left, QStringList& right) {
    DualListDialog dialog(parent, left, right);
    if (dialog.exec() != QDialog::Accepted) return false;
    left = dialog.leftItems();
    right = dialog.rightItems();
    return true;
}

}  // namespace app
