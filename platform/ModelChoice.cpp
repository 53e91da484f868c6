/*
 * Stores per window the chosen model and the AZ/EL model it was chosen against, both as words in
 * the user's settings. OpeningModel honours the first only while the second still matches.
 */
#include "platform/ModelChoice.h"

#include <QSettings>

namespace {

QSettings UserSettings()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Quelmar"),
                     QStringLiteral("Quelmar"));
}

QString ModelKey(const QString& group)
{
    return group + QStringLiteral("/Model");
}

// The AZ/EL model the window's own choice was made against.
QString OverKey(const QString& group)
{
    return group + QStringLiteral("/ModelOver");
}

} // namespace

QString ModelWord(EphemerisModel model)
{
    return model == EphemerisModel::Precise ? QStringLiteral("precise") : QStringLiteral("series");
}

// The match is exact, so a missing setting, read as an empty string, gives nullopt.
std::optional<EphemerisModel> ModelOfWord(const QString& word)
{
    if (word == ModelWord(EphemerisModel::Precise)) {
        return EphemerisModel::Precise;
    }
    if (word == ModelWord(EphemerisModel::Series)) {
        return EphemerisModel::Series;
    }
    return std::nullopt;
}

EphemerisModel OpeningModel(const QString& group, EphemerisModel azelModel)
{
    const QSettings settings = UserSettings();
    const std::optional<EphemerisModel> own = ModelOfWord(settings.value(ModelKey(group)).toString());
    const std::optional<EphemerisModel> over = ModelOfWord(settings.value(OverKey(group)).toString());
    // With "series" kept over "precise", the window opens in series while the AZ/EL model is
    // precise. An absent over never equals a model.
    return own && over == azelModel ? *own : azelModel;
}

void RememberModel(const QString& group, EphemerisModel shown, EphemerisModel azelModel)
{
    QSettings settings = UserSettings();
    settings.setValue(ModelKey(group), ModelWord(shown));
    settings.setValue(OverKey(group), ModelWord(azelModel));
}

void ForgetOwnModels()
{
    QSettings settings = UserSettings();
    for (const QString& group : settings.childGroups()) {
        // Removing this key alone disables the choice. If it stayed, the choice would revive once
        // the AZ/EL model returned to the old value.
        settings.remove(OverKey(group));
    }
}
