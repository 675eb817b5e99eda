// Links the editor's browse button while the sound import is not in this folder
// yet; src/ui/CMakeLists.txt drops this file as soon as ImportSound.cpp is there.
// It imports nothing, so the sound list and the combo box stay as they were.
#include <QComboBox>
#include <QWidget>

namespace peltaro {

void ImportSoundFile(QWidget *Owner, QComboBox *ComboBox)
{
    (void)Owner;
    (void)ComboBox;
}

} // namespace peltaro
