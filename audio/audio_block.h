#pragma once
// The records that travel with audio: one mixed block, and the producer's tag on each push.
#include <cstdint>

// One mixed block. The samples belong to the mixer thread and are valid only during the call
// that carries the block; a receiver that keeps them copies them.
struct AudioBlock {
    int32_t channels;
    uint8_t bytesPerSample;
    int32_t sampleCount;  // 16-bit samples of both channels together
    const int16_t* samples;
};

// The producer fills kind, name and detail; the mixer copies the record and adds the level.
struct AudioLevelInfo {
    int32_t kind;        // 1 microphone, 2 system audio, 3 audio file or media sound, 4 IP camera, 5 web page
    const char* name;    // display name, may be null
    const char* detail;  // the microphone's device id text, null for other kinds
    float level;         // decibels, filled in by the mixer
};
