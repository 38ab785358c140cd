// Draws the main window into a PNG file: tavo_screenshot OUT.png
// Run it on the platform to picture (e.g. under xvfb-run for the X11 look).
#include <QApplication>
#include <QPixmap>
#include <QTest>

#include "app/Prompts.h"
#include "app/RealPrompts.h"
#include "app/TForm1.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    if (argc < 2) return 2;
    app::RealPrompts prompts;
    app::Prompts::setDefault(&prompts);
    app::TForm1 form;
    form.show();
    (void)QTest::qWaitForWindowExposed(&form);
    QTest::qWait(200);
    const bool ok = form.grab().save(QString::fromLocal8Bit(argv[1]));
    app::Prompts::setDefault(nullptr);
    return ok ? 0 : 1;
}
