#include "CardLayout.h"

#include <QFile>
#include <stdexcept>

#include "TemplateReader.h"

// A static library's resources are only linked in when someone asks for them by name.
static void initReportTemplates() { Q_INIT_RESOURCE(report_templates); }

namespace report {

ReportDefinition cardLayout() {
    initReportTemplates();
    QFile file(QString::fromLatin1(kCardLayoutResource));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("O modelo de cartão embutido não está disponível.");
    return TemplateReader::readBytes(file.readAll(), QString::fromLatin1(kCardLayoutResource));
}

}  // namespace report
