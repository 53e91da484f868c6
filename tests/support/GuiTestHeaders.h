// The headers nearly every window test includes, precompiled once per build
// (see tests/CMakeLists.txt).
#pragma once

#include "CoreTestHeaders.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <QWidget>
