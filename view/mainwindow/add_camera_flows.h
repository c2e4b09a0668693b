#pragma once
// The layer bar's flows that open the add-webcam and add-microphone dialogs. Each dialog lives
// for its flow only; a cancelled or unshown dialog adds nothing and leaves the lists alone.
// UI thread only.
namespace ui {

class CLayerBar;

// The add-webcam dialog; on a choice ACTION_ADD_WEBCAM with it, then the media list rebuilt
// with the new webcam (its device id is the source's id) selected.
void AddWebcam(CLayerBar& bar);
// The add-microphone dialog; on a choice ACTION_ADD_AUDIO_INPUT with it, then the audio list
// rebuilt and the audio section fitted to its rows.
void AddMicrophone(CLayerBar& bar);

}  // namespace ui
