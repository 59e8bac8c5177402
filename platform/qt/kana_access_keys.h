#pragma once

#include <QObject>
#include <QString>

// The kana access keys of the program's labels. A label marked with a roman and a kana key
// ("ｺﾋﾟｰ(C/ｺ)") answers the kana key in kana input mode as it answers the letter: Alt and the kana
// open a menu of the menu bar, or go to the control a dialog's label names, or press a button; the
// kana alone picks an item of an open menu. Qt takes one mnemonic per label, the letter; this
// filter answers the kana. It knows nothing of the program's commands: it acts as the letter's
// mnemonic would.

namespace qtscreen {

// Marks a menu's action or a dialog's label or button with its kana access key (none when empty).
void SetKanaAccessKey(QObject* target, const QString& kana);

class KanaAccessKeys : public QObject {
public:
    using QObject::QObject;

    // The one filter, installed on the application, for every window.
    static KanaAccessKeys* Instance();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace qtscreen
