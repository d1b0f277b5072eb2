// The physics library's handles and records by name only, so that the
// bike library's own headers (which the session, the renderer, the HUD,
// the network and krsim read) can hold and pass bodies and joints without
// bringing in the library's headers. Only bike/'s sources include
// <ode/ode.h>, and the declarations there are the same types.
#pragma once

struct dxWorld;
struct dxBody;
struct dxJoint;
struct dxJointGroup;
struct dxThreadingImplementation;
typedef struct dxWorld* dWorldID;
typedef struct dxBody* dBodyID;
typedef struct dxJoint* dJointID;
typedef struct dxJointGroup* dJointGroupID;
typedef struct dxThreadingImplementation* dThreadingImplementationID;

// Records the library fills or reads: a contact, its surface, and a
// joint's forces over a step.
struct dContact;
struct dSurfaceParameters;
struct dJointFeedback;
