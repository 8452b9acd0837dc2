// The menu music: a 16-bar synth-pop / lo-fi loop at 120 bpm in A minor
// (32 s). Drums, bass, a pad, an FM electric piano, an arpeggio and a lead.
// Every note is rendered onto a circle of exactly 32 s, so the tails of the
// last bar sound over the first one, and the delay and the reverb are run
// with the end of the loop leading into its start: the loop point is seamless.
#include <algorithm>
#include <array>
#include <map>

#include "engine/audio/synth/dsp.h"
#include "engine/audio/synth/sounds.h"

namespace engine::synth {

namespace {

constexpr float kBeat = 0.5f;  // s at 120 bpm
constexpr float kBar = 4.0f * kBeat;
constexpr int kBars = 16;
constexpr float kEighth = kBeat / 2.0f;
constexpr float kSixteenth = kBeat / 4.0f;

// The tracks of the mix; each is a circle of kBars bars.
// The instruments write straight into the dry mix and the effect sends.
struct Mix {
  size_t n;
  Stereo dry, reverb_send, delay_send;
  explicit Mix(size_t frames_) : n(frames_), dry(n), reverb_send(n), delay_send(n) {}
};

// Adds `v` at loop time t (wrapping) to a track and to the effect sends.
struct Writer {
  Stereo& track;
  Stereo* reverb = nullptr;
  float reverb_amount = 0.0f;
  Stereo* delay = nullptr;
  float delay_amount = 0.0f;
  // i may run up to one loop past the end (note tails): it wraps to the start.
  void add(size_t i, float v, const Pan& pan) {
    const size_t n = track.size();
    if (i >= n) i -= n;
    if (i >= n) i %= n;
    const float l = v * pan.left, r = v * pan.right;
    track.left[i] += l;
    track.right[i] += r;
    if (reverb) reverb->left[i] += l * reverb_amount, reverb->right[i] += r * reverb_amount;
    if (delay) delay->left[i] += l * delay_amount, delay->right[i] += r * delay_amount;
  }
};

struct Chord {
  int root;                 // bass note (MIDI)
  std::array<int, 4> notes;  // voicing around middle C
};
// Am7 Fmaj7 Cmaj7 G6 | Am7 Fmaj7 Cmaj7 G6 | Fmaj7 G6 Em7 Am7 | Fmaj7 G6 Am7 G6
constexpr Chord kAm{45, {57, 60, 64, 67}};
constexpr Chord kF{41, {53, 57, 60, 64}};
constexpr Chord kC{48, {55, 59, 60, 64}};
constexpr Chord kG{43, {55, 59, 62, 64}};
constexpr Chord kEm{40, {52, 55, 59, 62}};
constexpr Chord kProgression[kBars] = {kAm, kF, kC, kG, kAm, kF, kC, kG,
                                       kF,  kG, kEm, kAm, kF, kG, kAm, kG};

struct Note {
  int bar;
  int step;    // eighths from the start of the bar
  int length;  // eighths
  int midi;
};
// Lead phrases (bar, eighth, length in eighths, note).
constexpr Note kLead[] = {
    // bars 4-7, over Am F C G
    {4, 0, 2, 76}, {4, 2, 1, 74}, {4, 3, 1, 72}, {4, 4, 2, 74}, {4, 6, 2, 76},
    {5, 0, 3, 72}, {5, 3, 1, 69}, {5, 4, 2, 72}, {5, 6, 2, 77},
    {6, 0, 2, 76}, {6, 2, 1, 74}, {6, 3, 1, 72}, {6, 4, 2, 67}, {6, 6, 2, 72},
    {7, 0, 4, 74}, {7, 4, 2, 71}, {7, 6, 1, 74}, {7, 7, 1, 76},
    // bars 8-11, over F G Em Am: the phrase climbs
    {8, 0, 2, 81}, {8, 2, 1, 79}, {8, 3, 1, 77}, {8, 4, 2, 76}, {8, 6, 2, 77},
    {9, 0, 3, 79}, {9, 3, 1, 74}, {9, 4, 2, 79}, {9, 6, 1, 81}, {9, 7, 1, 83},
    {10, 0, 2, 79}, {10, 2, 2, 76}, {10, 4, 2, 71}, {10, 6, 2, 76},
    {11, 0, 3, 72}, {11, 3, 1, 76}, {11, 4, 4, 81},
    // bars 12-15, over F G Am G: the first phrase again, then it settles
    {12, 0, 3, 72}, {12, 3, 1, 69}, {12, 4, 2, 72}, {12, 6, 2, 77},
    {13, 0, 4, 74}, {13, 4, 2, 71}, {13, 6, 1, 74}, {13, 7, 1, 76},
    {14, 0, 2, 76}, {14, 2, 2, 72}, {14, 4, 4, 69},
    {15, 0, 2, 71}, {15, 2, 2, 74}, {15, 4, 3, 79}, {15, 7, 1, 76},
};

size_t at(float seconds) { return frames(seconds); }

// --- drums -------------------------------------------------------------------

// Each drum is rendered once (its own small Mix) and then mixed in at every
// hit with the hit's velocity: the hits of a drum machine are identical.
struct DrumSample {
  Stereo dry, reverb;
};

void mixDrum(Mix& m, const DrumSample& d, float t0, float gain) {
  Pan left, right;
  left.left = right.right = 1.0f;
  left.right = right.left = 0.0f;
  const size_t start = at(t0);
  Writer dry{m.dry};
  Writer wet{m.reverb_send};
  for (size_t i = 0; i < d.dry.size(); ++i) {
    dry.add(start + i, gain * d.dry.left[i], left);
    dry.add(start + i, gain * d.dry.right[i], right);
    wet.add(start + i, gain * d.reverb.left[i], left);
    wet.add(start + i, gain * d.reverb.right[i], right);
  }
}

template <class Render>
DrumSample renderDrum(float seconds, Render&& render) {
  Mix m(frames(seconds));
  render(m);
  return {std::move(m.dry), std::move(m.reverb_send)};
}

void kick(Mix& m, float t0, float gain) {
  Writer w{m.dry};
  Osc osc;
  Rng rng(size_t(t0 * 1000.0f) + 1);
  const size_t start = at(t0);
  const Pan centre;
  for (size_t i = 0; i < frames(0.45); ++i) {
    const float t = float(i) / kRate;
    const float hz = 48.0f + 110.0f * std::exp(-t / 0.028f);
    float v = osc.sine(hz) * std::exp(-t / 0.22f);
    v += 0.25f * rng.noise() * std::exp(-t / 0.0015f);  // beater click
    w.add(start + i, gain * softClip(1.6f * v), centre);
  }
}

void snare(Mix& m, float t0, float gain) {
  Writer w{m.dry, &m.reverb_send, 0.25f};
  Osc a, b;
  Rng rng(size_t(t0 * 1000.0f) + 7);
  Biquad hp, bp;
  hp.highpass(1200.0f, 0.7f);
  bp.bandpass(3200.0f, 0.8f);
  const size_t start = at(t0);
  for (size_t i = 0; i < frames(0.35); ++i) {
    const float t = float(i) / kRate;
    float v = 0.5f * a.sine(190.0f) * std::exp(-t / 0.05f) + 0.3f * b.sine(340.0f) * std::exp(-t / 0.03f);
    const float n = hp.process(rng.noise());
    v += (0.55f * n + 0.5f * bp.process(n)) * std::exp(-t / 0.11f);
    w.add(start + i, gain * v, Pan(0.05f));
  }
}

// Hats and cymbals: six square waves at inharmonic ratios (the analogue
// drum-machine trick) plus noise, high-passed.
void metal(Mix& m, float t0, float gain, float tau, float length, float pan) {
  Writer w{m.dry, &m.reverb_send, 0.1f};
  constexpr float kRatios[6] = {205.3f, 304.4f, 369.6f, 522.7f, 540.0f, 800.0f};
  Osc bank[6];
  Rng rng(size_t(t0 * 1000.0f) + 13);
  Biquad hp1, hp2;
  hp1.highpass(7000.0f, 0.7f);
  hp2.highpass(7000.0f, 0.7f);
  const size_t start = at(t0);
  const Pan p(pan);
  for (size_t i = 0; i < frames(length); ++i) {
    const float t = float(i) / kRate;
    float s = 0.0f;
    for (int k = 0; k < 6; ++k) s += bank[k].pulse(kRatios[k] * 2.0f);
    const float v = hp2.process(hp1.process(0.12f * s + 0.8f * rng.noise()));
    w.add(start + i, gain * v * strike(t, 0.0005f, tau), p);
  }
}

void drums(Mix& m, Rng& human) {
  const DrumSample kick_hit = renderDrum(0.45f, [](Mix& d) { kick(d, 0.0f, 1.0f); });
  const DrumSample snare_hit = renderDrum(0.35f, [](Mix& d) { snare(d, 0.0f, 1.0f); });
  const DrumSample closed_hat = renderDrum(0.09f, [](Mix& d) { metal(d, 0.0f, 1.0f, 0.025f, 0.09f, 0.25f); });
  const DrumSample open_hat = renderDrum(0.5f, [](Mix& d) { metal(d, 0.0f, 1.0f, 0.22f, 0.5f, 0.25f); });
  const DrumSample crash = renderDrum(2.4f, [](Mix& d) { metal(d, 0.0f, 1.0f, 0.9f, 2.4f, -0.3f); });
  for (int bar = 0; bar < kBars; ++bar) {
    const float b0 = bar * kBar;
    const bool intro = bar < 4;
    const bool fill = bar == 3 || bar == 15;
    for (int step = 0; step < 16; ++step) {
      const float t = b0 + step * kSixteenth + human.range(-0.002f, 0.002f);
      const float vel = human.range(0.9f, 1.0f);
      // Kick on 1 and 3, and on the "and" of 3 every second bar.
      if (step == 0 || step == 8 || (!intro && step == 10 && bar % 2 == 1)) mixDrum(m, kick_hit, t, 0.9f * vel);
      // Snare on 2 and 4 once the beat is in; a roll to close each half.
      if (!intro && (step == 4 || step == 12)) mixDrum(m, snare_hit, t, 0.75f * vel);
      if (fill && step >= 12) mixDrum(m, snare_hit, t, (0.25f + 0.12f * (step - 12)) * vel);
      // Closed hats on eighths (softer in the intro), open hat at the end of
      // every second bar.
      if (step % 2 == 0) {
        const bool open = !intro && step == 14 && bar % 2 == 1;
        const float accent = step % 4 == 0 ? 1.0f : 0.7f;
        mixDrum(m, open ? open_hat : closed_hat, t, (intro ? 0.18f : 0.28f) * accent * vel);
      }
    }
    if (bar == 4 || bar == 8 || bar == 12) mixDrum(m, crash, b0, 0.35f);
  }
}

// --- pitched instruments -----------------------------------------------------

void bassNote(Mix& m, float t0, float length, int midi, float gain) {
  gain *= 0.9f;  // the bass sits a little under the kick
  Writer w{m.dry};
  const float hz = midiToHz(float(midi));
  Osc saw, sub;
  Svf filter;
  const size_t start = at(t0);
  const Pan centre;
  BlockEnvelope env([length](float t) { return adsr(t, 0.004f, 0.18f, 0.65f, 0.03f, length); });
  for (size_t i = 0; i < frames(length + 0.1f); ++i) {
    const float t = float(i) / kRate;
    if (i % 16 == 0) filter.set(220.0f + 1300.0f * std::exp(-t / 0.09f), 1.1f);
    const float raw = 0.7f * saw.saw(hz) + 0.6f * sub.sine(hz * 0.5f);
    w.add(start + i, gain * env.at(i) * filter.lowpass(raw), centre);
  }
}

void bass(Mix& m) {
  // Eighths on the root with octave jumps; half notes in the intro.
  constexpr int kPattern[8] = {0, 0, 12, 0, 0, 0, 12, 7};
  for (int bar = 0; bar < kBars; ++bar) {
    const Chord& c = kProgression[bar];
    const float b0 = bar * kBar;
    if (bar < 4) {
      bassNote(m, b0, 1.8f * kBeat, c.root, 0.8f);
      bassNote(m, b0 + 2.0f * kBeat, 1.8f * kBeat, c.root, 0.7f);
      continue;
    }
    for (int s = 0; s < 8; ++s)
      bassNote(m, b0 + s * kEighth, 0.8f * kEighth, c.root + kPattern[s], s % 2 == 0 ? 0.8f : 0.65f);
  }
}

// Notes that come back (the same chord tone for the same length) are
// rendered once and mixed in again: the pad and the piano repeat a lot.
template <class Render>
const Stereo& cached(std::map<std::pair<int, size_t>, Stereo>& cache, int midi, size_t length, Render&& render) {
  auto it = cache.find({midi, length});
  if (it == cache.end()) it = cache.emplace(std::pair{midi, length}, render()).first;
  return it->second;
}

Stereo renderPadNote(int note, float length) {
  constexpr float kDetune[3] = {-0.09f, 0.0f, 0.09f};  // semitones
  constexpr float kPan[3] = {-0.6f, 0.0f, 0.6f};
  Stereo out(frames(length + 0.9f));
  Osc osc[3];
  Svf filter[3];
  float hz[3];
  Pan pans[3];
  for (int d = 0; d < 3; ++d) {
    osc[d].setPhase(0.13f * float(note + d));
    filter[d].set(1500.0f, 0.7f);
    hz[d] = midiToHz(float(note) + kDetune[d]);
    pans[d] = Pan(kPan[d]);
  }
  BlockEnvelope env([length](float t) { return adsr(t, 0.35f, 0.6f, 0.75f, 0.35f, length); });
  for (size_t i = 0; i < out.size(); ++i) {
    const float e = 0.05f * env.at(i);
    for (int d = 0; d < 3; ++d) out.add(i, e * filter[d].lowpass(osc[d].saw(hz[d])), pans[d]);
  }
  return out;
}

void padChord(Mix& m, std::map<std::pair<int, size_t>, Stereo>& cache, float t0, float length, const Chord& c) {
  Writer w{m.dry, &m.reverb_send, 0.35f};
  // The render is already panned: its sides go straight to the sides.
  Pan hard_left, hard_right;
  hard_left.left = hard_right.right = 1.0f;
  hard_left.right = hard_right.left = 0.0f;
  for (int note : c.notes) {
    const Stereo& r = cached(cache, note, frames(length), [&] { return renderPadNote(note, length); });
    const size_t start = at(t0);
    for (size_t i = 0; i < r.size(); ++i) {
      w.add(start + i, r.left[i], hard_left);
      w.add(start + i, r.right[i], hard_right);
    }
  }
}

// Electric piano: two-operator FM whose brightness fades as the note rings.
Stereo renderKeysNote(int midi, float length) {
  const float hz = midiToHz(float(midi));
  Osc carrier, modulator, tine;
  Stereo out(frames(length + 0.45f));
  BlockEnvelope index([](float t) { return 1.6f * std::exp(-t / 0.25f) + 0.25f; });
  BlockEnvelope bell_env([](float t) { return 0.12f * std::exp(-t / 0.02f); });
  BlockEnvelope env([length](float t) {
    return t < length ? strike(t, 0.002f, 1.1f) : strike(length, 0.002f, 1.1f) * std::exp(-(t - length) / 0.12f);
  });
  for (size_t i = 0; i < out.size(); ++i) {
    const float mod = index.at(i) * sinTurns(modulator.step(hz)) * (1.0f / kTwoPi);
    const float car = sinTurns(carrier.step(hz) + mod);
    out.left[i] = env.at(i) * (car + bell_env.at(i) * tine.sine(hz * 7.0f));
  }
  return out;
}

// Mixed with a slow tremolo across the stereo field.
void keysNote(Mix& m, std::map<std::pair<int, size_t>, Stereo>& cache, float t0, float length, int midi,
              float gain) {
  Writer w{m.dry, &m.reverb_send, 0.25f};
  const Stereo& r = cached(cache, midi, frames(length), [&] { return renderKeysNote(midi, length); });
  const size_t start = at(t0);
  Pan pan;
  for (size_t i = 0; i < r.size(); ++i) {
    if (i % 64 == 0) pan = Pan(0.35f * sinTurns(4.0f * (t0 + float(i) / kRate)));
    w.add(start + i, gain * r.left[i], pan);
  }
}

void keys(Mix& m, Rng& human) {
  std::map<std::pair<int, size_t>, Stereo> cache;
  for (int bar = 0; bar < kBars; ++bar) {
    const Chord& c = kProgression[bar];
    const float b0 = bar * kBar;
    if (bar < 4) {
      // Intro: the chord broken upwards in quarter notes.
      for (int k = 0; k < 4; ++k) keysNote(m, cache, b0 + k * kBeat, 0.9f * kBeat, c.notes[k] + 12, 0.13f);
      continue;
    }
    // Stabs on 1, the "and" of 2 and 4.
    constexpr int kSteps[3] = {0, 3, 6};
    constexpr int kLengths[3] = {3, 2, 2};
    for (int s = 0; s < 3; ++s)
      for (int note : c.notes)
        keysNote(m, cache, b0 + kSteps[s] * kEighth + human.range(0.0f, 0.006f), kLengths[s] * kEighth * 0.85f, note,
                 0.075f * human.range(0.85f, 1.0f));
  }
}

void arpeggio(Mix& m) {
  // Sixteenths over the chord, an octave up, in the second half.
  Writer w{m.dry, &m.reverb_send, 0.4f, &m.delay_send, 0.3f};
  constexpr int kOrder[8] = {0, 1, 2, 3, 2, 1, 3, 2};
  for (int bar = 8; bar < kBars; ++bar) {
    const Chord& c = kProgression[bar];
    for (int s = 0; s < 16; ++s) {
      const float t0 = bar * kBar + s * kSixteenth;
      const float hz = midiToHz(float(c.notes[kOrder[s % 8]] + 12));
      Osc osc;
      Svf filter;
      filter.set(2600.0f, 0.8f);
      const size_t start = at(t0);
      const Pan pan(s % 2 == 0 ? -0.45f : 0.45f);
      BlockEnvelope env([](float t) { return 0.06f * strike(t, 0.002f, 0.07f); });
      for (size_t i = 0; i < frames(0.3f); ++i) w.add(start + i, env.at(i) * filter.lowpass(osc.pulse(hz, 0.25f)), pan);
    }
  }
}

void leadNote(Mix& m, float t0, float length, int midi) {
  Writer w{m.dry, &m.reverb_send, 0.3f, &m.delay_send, 0.35f};
  const float hz = midiToHz(float(midi));
  Osc pulse, saw;
  Svf filter;
  const size_t start = at(t0);
  const Pan pan(0.1f);
  BlockEnvelope env([length](float t) { return 0.16f * adsr(t, 0.012f, 0.25f, 0.7f, 0.1f, length); });
  float f = hz;
  for (size_t i = 0; i < frames(length + 0.3f); ++i) {
    const float t = float(i) / kRate;
    if (i % 16 == 0) {
      // Vibrato comes in after 0.2 s of a held note.
      const float depth = 0.22f * smoothStep((t - 0.2f) / 0.3f);
      f = hz * std::exp2(depth * sinTurns(5.5f * t) / 12.0f);
      filter.set(2200.0f + 2200.0f * std::exp(-t / 0.12f), 1.0f);
    }
    const float raw = 0.6f * pulse.pulse(f, 0.35f) + 0.4f * saw.saw(f * 1.004f);
    w.add(start + i, env.at(i) * filter.lowpass(raw), pan);
  }
}

void lead(Mix& m) {
  for (const Note& n : kLead)
    leadNote(m, n.bar * kBar + n.step * kEighth, n.length * kEighth * 0.92f, n.midi);
}

// --- effects and mix ---------------------------------------------------------

// Runs an effect over the loop, first over its last `lead_in` frames so that
// the state at the loop start is what the end of the loop leaves behind.
template <class Fn>
void runLooped(const Stereo& in, Stereo& out, size_t lead_in, Fn&& fn) {
  const size_t n = in.size();
  lead_in = std::min(lead_in, n);
  float l, r;
  for (size_t i = n - lead_in; i < n; ++i) fn(in.left[i], in.right[i], l, r);
  for (size_t i = 0; i < n; ++i) {
    fn(in.left[i], in.right[i], l, r);
    out.left[i] += l;
    out.right[i] += r;
  }
}

}  // namespace

Sound makeMenuMusic() {
  const size_t n = frames(kBars * kBar);
  Mix m(n);
  Rng human(2024);
  drums(m, human);
  bass(m);
  {
    std::map<std::pair<int, size_t>, Stereo> cache;
    for (int bar = 0; bar < kBars; ++bar) padChord(m, cache, bar * kBar, kBar, kProgression[bar]);
  }
  keys(m, human);
  arpeggio(m);
  lead(m);

  Stereo& mix = m.dry;
  // Ping-pong delay of a dotted eighth, darker at every repeat.
  {
    const size_t d = frames(3.0f * kSixteenth);
    DelayLine left(d + 1), right(d + 1);
    OnePoleLowpass tone_l, tone_r;
    tone_l.set(3500.0f);
    tone_r.set(3500.0f);
    runLooped(m.delay_send, mix, frames(4.0), [&](float il, float ir, float& ol, float& orr) {
      ol = left.tap(d);
      orr = right.tap(d);
      left.write(tone_l.process(0.5f * (il + ir) + 0.4f * orr));
      right.write(tone_r.process(0.4f * ol));
    });
  }
  // Room.
  {
    Reverb room(0.55f, 0.5f, 0.9f);
    runLooped(m.reverb_send, mix, frames(2.5), [&](float il, float ir, float& ol, float& orr) {
      room.process(il, ir, ol, orr);
      ol *= 0.9f;
      orr *= 0.9f;
    });
  }

  // Gentle saturation on the bus, so the drum peaks sit with the rest.
  std::vector<float> out = mix.interleaved();
  normalise(out, 1.0f);
  const float drive = 1.4f, norm = 1.0f / softClip(drive);
  for (float& s : out) s = softClip(drive * s) * norm;
  // The loop point sits 10 ms before the first downbeat rather than on its
  // kick, so a player who starts the clip hears the beat start cleanly and the
  // join falls in a quiet, continuous place.
  const size_t lead_in = frames(0.01);
  std::rotate(out.begin(), out.begin() + 2 * (n - lead_in), out.end());
  return {2, std::move(out)};
}

}  // namespace engine::synth
