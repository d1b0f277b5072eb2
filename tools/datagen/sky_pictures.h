// The sky: five faces of the sky box (north, east, south, west, up) and the
// angular environment map that shiny models reflect, all painted from one
// function of the direction, so the faces meet without seams and the map
// shows the same sky. The sun's direction places its disc and glow, which
// the lens flares look for.
#pragma once
#include <string>

enum SkyPictureFace { SkyPictureNorth, SkyPictureEast, SkyPictureSouth, SkyPictureWest, SkyPictureUp, kSkyPictureFaces };

// A face as a PPM picture (rows top first).
std::string sky_face_picture(SkyPictureFace face, const double sun[3], int size);
// The environment map: straight up at the centre, the horizon at radius
// 0.25, straight down at the rim; u along world x, v (rows) along world z.
std::string sky_environment_picture(const double sun[3], int size);
// The names the lighting file gives them: "<prefix>sky-n.ppm" and so on,
// and "<prefix>sky-env.ppm".
std::string sky_face_name(SkyPictureFace face);
