#include <QApplication>

#include "Prompts.h"
#include "RealPrompts.h"
#include "TForm1.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    app::RealPrompts prompts;
    app::Prompts::setDefault(&prompts);
    app::TForm1 Form1;
    Form1.show();
    const int code = application.exec();
    app::Prompts::setDefault(nullptr);
    return code;
}
