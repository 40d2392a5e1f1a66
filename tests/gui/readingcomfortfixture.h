// The reader window for the reading-comfort tests: a corpus of its own with
// a short volume of known counts and a long page that overflows the view in
// both writing directions, no stored settings at the start of a test, and
// the helpers these tests share.
#pragma once

#include <QString>
#include <QVariant>
#include <QWidget>

#include "shell/readingcommands.h"
#include "tests/gui/readerfixture.h"

class QWebEnginePage;

namespace testing_gui {

// Runs script in the page's isolated world and waits for its value (an
// invalid value when the page does not answer in 10 s).
QVariant Js(QWebEnginePage* page, const QString& script);

class ReadingComfortFixture : public ReaderFixture {
  protected:
    // Builds the corpus: slot 3 is 詩経 巻一, pages 1-3 (明月 four times on
    // page 1: three in the text, one in the note); slot 5 is 長篇 巻一, one
    // long page with 月 at its start, in its middle and at its end. For
    // initTestCase.
    void SetUpComfortCorpus();
    // A fresh frame with no stored settings and no messages; for init.
    void StartFirstReader();

    // Shows the page of result row row and waits for its first hit.
    void ShowResultRow(int row);
    // The widget inside the page view that takes the keys.
    QWidget* Inner() const;
    shell::CReadingCommands* Reading() const { return m_frame->Reading(); }
};

}  // namespace testing_gui
