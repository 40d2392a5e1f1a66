// The reader window as the window tests drive it: a corpus built once per
// test program (the fixture corpus of fixturecorpus.h, or one of the
// program's own), a fresh main frame for every test, and the messages
// recorded through the message-box seam instead of blocking on modal boxes.
#pragma once

#include <QObject>
#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <vector>

#include "panel/leftform.h"
#include "shell/mainfrm.h"
#include "shell/messageboxes.h"
#include "shell/voraview.h"

namespace testing_gui {

struct Message {
    QString caption;
    QString text;
};

class ReaderFixture : public QObject {
  protected:
    // Builds the fixture corpus and records messages; for initTestCase.
    void SetUpCorpus();
    // The same with a corpus of the program's own, built from source (JSON
    // Lines, one volume a line, as Volume writes it).
    void SetUpCorpus(const QString& source);
    // A fresh frame on the corpus with no messages; for init.
    void StartReader();
    // Closes the frame; for cleanup.
    void StopReader() { m_frame.reset(); }
    // Forgets every stored setting, so that the next frame starts as on a
    // first start.
    static void ClearSettings();

    // A frame on dataDir, shown at 1200 x 800 with the blank page.
    void MakeFrame(const QString& dataDir);
    // A frame on the corpus as the program makes one: the session stored in
    // the settings restored, the window shown where it was.
    void MakeRestoredFrame();
    // Types text into the keyword box and presses Enter.
    void Search(const QString& text);
    QString Summary() const;
    shell::CVoraView* View() const { return m_frame->GetRightPane(); }
    panel::CLeftForm* Form() const { return m_frame->LeftForm(); }
    bool Enabled(int id) const { return m_frame->Action(id)->isEnabled(); }
    bool WaitForUrlEnding(const QString& suffix);
    // Presses a key of the window's menus. Shortcuts reach only the active
    // window, and a busy machine may activate it late, so this waits first.
    void PressShortcut(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // Shows the local file at path and waits until the view has loaded it,
    // not just taken its address.
    bool NavigateAndWait(const QString& path);
    void SelectRow(int row);

    QTemporaryDir m_root;
    QString m_corpus;
    QString m_programDir;
    std::vector<Message> m_messages;
    shell::CMessageBoxes m_boxes;
    std::unique_ptr<shell::CMainFrame> m_frame;

  private:
    // The test root, its settings, the program folder and the message seam.
    void SetUpRoot();
    // A frame on dataDir, not yet shown.
    void CreateFrame(const QString& dataDir);
};

}  // namespace testing_gui
