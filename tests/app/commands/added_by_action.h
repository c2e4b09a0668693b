#pragma once
// Sources added as the view adds them: through the add actions, with the records it sends.
#include <string>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "app_fixture.h"
#include "base/protocol/codes.h"
#include "tests/video/sources/media_file_fixtures.h"

namespace kvtest {

// A 64x48 picture written to the fixture's home and added as an image source of that name.
inline SourceDesc AddPictureByAction(AppFixture& fixture, const std::string& name) {
    const std::string path = (fixture.home.Root() / (name + ".png")).string();
    EXPECT_TRUE(cv::imwrite(path, cv::Mat(48, 64, CV_8UC3, cv::Scalar(20, 120, 220))));
    SourceDesc record;
    record.kind = kSourceImages;
    record.name = name;
    record.path = path;
    fixture.Action(kestrava::ACTION_ADD_IMAGES, &record);
    return record;
}

// The media file added as a video-file source named "Clip".
inline SourceDesc AddVideoFileByAction(AppFixture& fixture, MediaFile file) {
    SourceDesc record;
    record.kind = kSourceMediaFile;
    record.name = "Clip";
    record.path = MediaFilePath(file);
    fixture.Action(kestrava::ACTION_ADD_VIDEO_FILE, &record);
    return record;
}

}  // namespace kvtest
