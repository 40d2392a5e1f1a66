/*
 * Steps through the catalogue's slots to the neighbouring volume nodes and fills the volume part
 * of the command state; 0 means no volume.
 */
#include "shell/volumesteps.h"

#include "panel/positionstate.h"

namespace shell {

int NextVolumeSlot(const panel::Catalogue& catalogue, int current) {
    // A negative current starts the scan at slot 1; for example, current 3 with volumes at 5 and 8
    // returns 5.
    for (int slot = current < 0 ? 1 : current + 1; slot < catalogue.RecordCount(); ++slot) {
        if (catalogue.NodeItem(slot).level == kVolumeLevel) return slot;
    }
    return 0;
}

int PrevVolumeSlot(const panel::Catalogue& catalogue, int current) {
    // A current past the catalogue is clamped to the record count, so the scan starts at the last
    // slot.
    const int start = current > catalogue.RecordCount() ? catalogue.RecordCount() : current;
    for (int slot = start - 1; slot >= 1; --slot) {
        if (catalogue.NodeItem(slot).level == kVolumeLevel) return slot;
    }
    return 0;
}

void FillVolumeState(const panel::Catalogue& catalogue, const panel::PositionState& position,
                     CommandState& state) {
    state.currentVolume = position.currentVolume;
    state.currentPage = position.currentPage;
    if (position.currentVolume == 0) return;
    const panel::ContentsNodeTag& volume = catalogue.NodeItem(position.currentVolume);
    state.volumeFirstPage = volume.curFileName;
    state.volumePageCount = volume.docNo;
    state.volumeBefore = PrevVolumeSlot(catalogue, position.currentVolume) != 0;
    state.volumeAfter = NextVolumeSlot(catalogue, position.currentVolume) != 0;
}

}  // namespace shell
