// The views the main loop draws, each from its camera: the rider's own
// eyes, the track's cameras (and the free camera), and the title. The
// orbit camera's eye is worked out with the cameras (session) and drawn with
// scene_render.
#pragma once
#include <cstdio>
#include <string>

#include "bike/body_pose.h"
#include "render/camera_frame.h"
#include "camera/camera_keys.h"

struct CameraRecord;
struct Session;

struct FirstPersonSettings {
  double height = 0;  // 1st Person Height, 0..1: from the rider's chest up to his eyes
  double angle = 0;   // 1st Person Angle, degrees the view is tilted down
  double fov = 110;   // Field Of View, degrees
};

// The rider's eye camera on a bike whose rider mass body has this pose:
// the eye on the body, the body's axes tilted down by the angle.
CameraFrame first_person_camera(const BodyPose& rider, const FirstPersonSettings& settings, int slot);

// The "--print-orientation" line for a step: the time, the eye, and the
// rider body's x and z axes (before the tilt).
std::string orientation_line(int step, const BodyPose& rider, const FirstPersonSettings& settings);

// Draws the world from the eyes of the rider in the slot; with
// orientation_out, first prints the slot's orientation line there. False
// (nothing drawn) when the slot has no bike.
bool first_person_view(const Session& session, int slot, const FirstPersonSettings& settings, FILE* orientation_out);

// A track camera's (or the free camera's) frame from its yaw and pitch: it
// looks along (sin yaw cos pitch, sin pitch, cos yaw cos pitch).
CameraFrame track_camera_frame(const CameraRecord& camera);
// Draws the world from the keyframe path while the keycam flies it, else
// from the current track camera (with the standings ticker over it, which
// scrolls by `clock`, the frame clock in seconds) or the free camera.
void track_camera_view(const Session& session, const CameraKeys& keys, double clock);

// The title screen, with an optional progress message (logged too).
void title_screen_draw(const char* message);
