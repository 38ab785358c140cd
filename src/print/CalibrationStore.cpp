#include "CalibrationStore.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <array>
#include <cmath>

namespace print {

namespace {

const QString kGroupPrefix = QStringLiteral("impressora");
const QString kName = QStringLiteral("nome");

// The four values, their keys and ranges, in the order they are written.
struct Value {
    const char* key;
    double PrinterCorrection::* field;
    double low;
    double high;
    const char* unit;
};
constexpr std::array<Value, 4> kValues{{
    {"deslocamentoHorizontalMm", &PrinterCorrection::offsetXMm, -PrinterCorrection::kMaxOffsetMm,
     PrinterCorrection::kMaxOffsetMm, "mm"},
    {"deslocamentoVerticalMm", &PrinterCorrection::offsetYMm, -PrinterCorrection::kMaxOffsetMm,
     PrinterCorrection::kMaxOffsetMm, "mm"},
    {"escalaHorizontalPct", &PrinterCorrection::scaleXPercent, PrinterCorrection::kMinScalePercent,
     PrinterCorrection::kMaxScalePercent, "%"},
    {"escalaVerticalPct", &PrinterCorrection::scaleYPercent, PrinterCorrection::kMinScalePercent,
     PrinterCorrection::kMaxScalePercent, "%"},
}};

QString configDir() {
    QString base;
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.config");
#else
    base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
#endif
    return QDir::cleanPath(base) + QStringLiteral("/tavo");
}

// A value as written: "1.5"; a hand-written "1,5" is taken too (QSettings reads it as a list).
bool readNumber(const QVariant& raw, double& out) {
    QString text = raw.typeId() == QMetaType::QStringList ? raw.toStringList().join(QLatin1Char(','))
                                                          : raw.toString();
    text = text.trimmed().replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    out = text.toDouble(&ok);
    return ok && std::isfinite(out);
}

// "1.5", "97", "-0.8": one decimal, none when it is 0.
QString number(double v) {
    QString text = QString::number(v, 'f', 1);
    if (text.endsWith(QStringLiteral(".0"))) text.chop(2);
    return text;
}

// The group holding `printer`, or an empty text.
QString groupOf(QSettings& settings, const QString& printer) {
    for (const QString& group : settings.childGroups()) {
        if (settings.value(group + QLatin1Char('/') + kName).toString() == printer) return group;
    }
    return {};
}

QString damagedFile(const QString& file) {
    return QStringLiteral(
               "O arquivo de calibração %1 está danificado e não foi lido; as impressões saem "
               "sem correção. Corrija-o num editor de texto ou apague-o.")
        .arg(QDir::toNativeSeparators(file));
}

}  // namespace

QString CalibrationStore::path() {
    return configDir() + QStringLiteral("/calibration.ini");
}

CalibrationStore::Entry CalibrationStore::find(const QString& printer) {
    Entry entry;
    if (printer.isEmpty() || !QFileInfo::exists(path())) return entry;
    QSettings settings(path(), QSettings::IniFormat);
    if (settings.status() != QSettings::NoError) {
        entry.problem = damagedFile(path());
        return entry;
    }
    const QString group = groupOf(settings, printer);
    if (group.isEmpty()) return entry;
    PrinterCorrection read;
    for (const Value& v : kValues) {
        const QString key = group + QLatin1Char('/') + QLatin1String(v.key);
        double value = 0.0;
        QString why;
        if (!settings.contains(key))
            why = QStringLiteral("falta %1").arg(QLatin1String(v.key));
        else if (!readNumber(settings.value(key), value))
            why = QStringLiteral("%1=%2 não é um número")
                      .arg(QLatin1String(v.key), settings.value(key).toString());
        else if (value < v.low - 1e-9 || value > v.high + 1e-9)
            why = QStringLiteral("%1=%2 está fora do intervalo de %3 a %4 %5")
                      .arg(QLatin1String(v.key), settings.value(key).toString(), number(v.low),
                           number(v.high), QLatin1String(v.unit));
        if (!why.isEmpty()) {
            entry.problem = QStringLiteral(
                                "A calibração da impressora \"%1\" em %2 está danificada (%3); "
                                "a impressão sai sem correção.")
                                .arg(printer, QDir::toNativeSeparators(path()), why);
            return entry;
        }
        read.*v.field = value;
    }
    entry.correction = read.snapped();
    entry.stored = true;
    return entry;
}

QStringList CalibrationStore::printers() {
    QStringList names;
    if (!QFileInfo::exists(path())) return names;
    QSettings settings(path(), QSettings::IniFormat);
    if (settings.status() != QSettings::NoError) return names;
    for (const QString& group : settings.childGroups()) {
        const QString name = settings.value(group + QLatin1Char('/') + kName).toString();
        if (!name.isEmpty() && !names.contains(name)) names << name;
    }
    return names;
}

bool CalibrationStore::save(const QString& printer, const PrinterCorrection& correction,
                            QString& error) {
    const PrinterCorrection c = correction.snapped();
    if (printer.isEmpty()) {
        error = QStringLiteral("Escolha uma impressora para salvar a calibração.");
        return false;
    }
    if (!c.inRange()) {
        error = QStringLiteral(
            "A calibração passa dos limites: deslocamentos de -20 a 20 mm, escalas de 90 a 110 %.");
        return false;
    }
    const QString file = path();
    if (!QDir().mkpath(QFileInfo(file).absolutePath())) {
        error = QStringLiteral("Não foi possível criar a pasta %1.")
                    .arg(QDir::toNativeSeparators(QFileInfo(file).absolutePath()));
        return false;
    }
    QSettings settings(file, QSettings::IniFormat);
    if (settings.status() != QSettings::NoError) {
        error = QStringLiteral(
                    "O arquivo de calibração %1 está danificado; ele não foi alterado. Corrija-o "
                    "num editor de texto ou apague-o e salve de novo.")
                    .arg(QDir::toNativeSeparators(file));
        return false;
    }
    QString group = groupOf(settings, printer);
    if (group.isEmpty()) {
        const QStringList groups = settings.childGroups();
        for (int n = 1;; ++n) {
            group = kGroupPrefix + QString::number(n);
            if (!groups.contains(group, Qt::CaseInsensitive)) break;
        }
        settings.setValue(group + QLatin1Char('/') + kName, printer);
    }
    for (const Value& v : kValues)
        settings.setValue(group + QLatin1Char('/') + QLatin1String(v.key), number(c.*v.field));
    settings.sync();
    if (settings.status() != QSettings::NoError) {
        error = QStringLiteral("Não foi possível gravar o arquivo de calibração %1.")
                    .arg(QDir::toNativeSeparators(file));
        return false;
    }
    return true;
}

}  // namespace print
