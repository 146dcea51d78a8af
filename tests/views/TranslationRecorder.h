// A translator that records every (context, source text) it is asked for and translates
// nothing, so tests can check which context a form's texts go through.
#pragma once

#include "QtPrinters.h"

#include <QCoreApplication>
#include <QString>
#include <QTranslator>

#include <utility>
#include <vector>

class TranslationRecorder : public QTranslator {
public:
  TranslationRecorder() { QCoreApplication::installTranslator(this); }
  ~TranslationRecorder() override { QCoreApplication::removeTranslator(this); }

  bool isEmpty() const override { return false; }
  QString translate(const char* context, const char* sourceText, const char* = nullptr,
                    int = -1) const override {
    requests.emplace_back(QString::fromUtf8(context), QString::fromUtf8(sourceText));
    return QString();
  }

  // The source texts requested under `context`, in request order.
  std::vector<QString> textsOf(const QString& context) const {
    std::vector<QString> texts;
    for (const auto& [c, t] : requests)
      if (c == context) texts.push_back(t);
    return texts;
  }
  size_t count() const { return requests.size(); }

  mutable std::vector<std::pair<QString, QString>> requests;
};
