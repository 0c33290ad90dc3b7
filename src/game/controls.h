// controls.h -- reading the control position, speed and fire button from the
// mouse or the game pad, once a frame.
#pragma once

class VarPack;

// nofire 1: the fire button is not read and left_click stays 0.
int ReadController(VarPack& vp, int nofire);
int ReadMouse(VarPack& vp, int nofire);
int ReadPad(VarPack& vp, int nofire);
