// effects.h -- short-lived effect objects: explosion particles, floating
// score pop-ups, and the rocket's exhaust and smoke trails.
#pragma once

#include <memory>

#include "object_list.h"

class ExplosionParticle : public Listed<ExplosionParticle> {
 public:
  static std::shared_ptr<ObjectList<ExplosionParticle>> list;

  // Makes a particle with the defaults and appends it to the list.
  static std::shared_ptr<ExplosionParticle> New();
  static void UpdateAll(int flag);
  static void Explode(float x, float y, int count);
  static std::shared_ptr<ExplosionParticle> Create(int x, int y);
  static void DrawAll();
  void Destroy();
  void Update();
  void Draw();

  float x = 0.0f;
  float y = 0.0f;
  float xs = 0.0f;
  float ys = 0.0f;
  int width = 0;
  int height = 0;
  int r = 0;
  int g = 0;
  int b = 0;
  float alpha = 1.0f;
};

class Score : public Listed<Score> {
 public:
  static std::shared_ptr<ObjectList<Score>> list;

  static std::shared_ptr<Score> New();
  static std::shared_ptr<Score> Create(int value, float x, float y);
  static void UpdateAll();
  static void DrawAll();
  void Update();

  float x = 0.0f;
  float y = 0.0f;
  float ys = 0.0f;
  int value = 0;
};

// Base of the exhaust and smoke particles; both live in Trail::list.
class Trail : public Listed<Trail> {
 public:
  static std::shared_ptr<ObjectList<Trail>> list;

  virtual ~Trail() = default;
  void Update(int mode);  // moves (mode not 0), draws, culls (mode 1)
  virtual void Cull() = 0;
  virtual void Draw() = 0;
  virtual bool IsSmoke() const = 0;

  int r = 0;
  int g = 0;
  int b = 0;
  float x = 0.0f;
  float y = 0.0f;
  float xs = 0.0f;
  float ys = 0.0f;
  int size = 0;

 protected:
  void DrawSquare();
};

class RocketTrail : public Trail {
 public:
  static std::shared_ptr<RocketTrail> CreateRocketTrail(float x, float y);
  void Cull() override;
  void Draw() override;
  bool IsSmoke() const override { return false; }
};

class SmokeTrail : public Trail {
 public:
  static std::shared_ptr<SmokeTrail> CreateSmokeTrail(float x, float y, float w);
  void Cull() override;
  void Draw() override;
  bool IsSmoke() const override { return true; }
};
