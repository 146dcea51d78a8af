// Answers every message box of the application as soon as it shows, keeping its title and
// text: for programs and tests that run a view with nobody to click.
#pragma once

#include <QObject>

#include <string>
#include <vector>

namespace kst {

class MessageBoxAnswerer : public QObject {
public:
  struct Box {
    std::string title, text;
  };

  // Watches the application from now on; needs a QApplication.
  MessageBoxAnswerer();
  ~MessageBoxAnswerer() override;

  // The boxes answered so far, in order.
  const std::vector<Box>& answered() const { return answered_; }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  std::vector<Box> answered_;
};

} // namespace kst
