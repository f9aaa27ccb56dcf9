#!/usr/bin/env python3
"""Host-message lines for the soak test, written to standard output for `orvel run --stdin`.

Mixes template loads of the sample content, well-formed messages to the preview's receivers
with hostile arguments, and malformed lines, at a steady rate for a stated time. Seeded, so a
run that found something can be repeated.
"""
import argparse
import json
import random
import sys
import time

RECEIVERS = [
    "TemplateLoader", "SettingController", "SelectMusic", "PreviewManager", "SeekbarManager",
    "TempletePreviewManager", "ExportController", "ShowToast", "SetLanguage", "SetResolution",
    "Projector", "BeatApplier", "Launcher", "Nobody",
]
METHODS = [
    "ChangeImages", "ChangeTemplate", "ChangeImageTemplate", "DestroyParticle", "GetSelectedMusicPath",
    "LoadMultiplePhotoWithBundle", "LoadParticle", "LoadSinglePhotoWithBundle", "LoadVideoEffect",
    "Load_16_9", "Load_1_1", "Load_4_5", "Load_9_16", "NothingIsChanged", "OnReplayClick",
    "PreviewLoader", "RefreshBeatsSlider", "RefreshSimulationSlider", "RemoveVideoEffect",
    "ResetTemplateImages", "ResetTransitionImage", "ShowTextPanel", "VideoSizeChange",
    "checkAndroidVersion", "changeTransitionParticle", "pauseAndPlayPreview", "waitingLuanchTime",
    "UpdateProgressVal", "ChangeLanguage", "BackToHome", "OpenTempletePreview", "CloseTempletePreview",
    "Fill", "FitToScreen", "Stretch", "ChangefavouriteButtonSprite", "NoSuchMethod",
]
NUMBERS = ["0", "1", "-1", "2.5", "1e30", "-1e30", "1e-45", "2147483648", "-2147483649", "nan", "inf",
           "99999999999999999999", "0x10", " 7 ", "", "3.4e38", "1e39"]


def content_paths(root):
    photos = [f"{root}/photos/{n}.jpg" for n in
              ("landscape", "portrait", "square", "upside_down", "tall_rotated", "portrait_rotated")]
    return {
        "photos": photos,
        "song": f"{root}/songs/beat_20s.wav",
        "particles": [(f"{root}/bundles/particle_{n}.bundle", p) for n, p in
                      (("sparkle", "Sparkle"), ("hearts", "Hearts"), ("pulse", "Pulse"), ("night", "Night"))],
        "filter": (f"{root}/bundles/filter_frame.bundle", "FramedPhoto"),
        "transition": (f"{root}/bundles/transition_zoom.bundle", "ZoomCut"),
    }


def template(rng, c):
    bundle, prefab = rng.choice(c["particles"])
    user_plus = rng.choice(["0", "1"])
    photos = rng.sample(c["photos"], rng.randint(1, len(c["photos"])))
    start = rng.choice(["0", "2", "5.5", "-3", "x", "1e30"])
    return {
        "imagesPath": photos, "ParticleBundlePath": bundle, "PrefabName": prefab,
        "FilterBundlePath": c["filter"][0], "FilterPrefabName": c["filter"][1],
        "TransitionBundlePath": c["transition"][0], "TransitionPrefabName": c["transition"][1],
        "IsUserPlusModual": user_plus, "SongPath": c["song"], "AudioStartTime": start,
        "AudioEndTime": rng.choice(["10", "14", "20", "400"]), "CurrentSize": rng.choice("0123"),
        "VideoPath": "", "videoStartPosition": "", "videoEndPosition": "", "IsVideo": "0",
    }


def hostile_arg(rng, c):
    kind = rng.randrange(7)
    if kind == 0:
        return rng.choice(NUMBERS)
    if kind == 1:
        return "?".join(rng.choice(NUMBERS + c["photos"] + ["", "x"]) for _ in range(rng.randint(1, 5)))
    if kind == 2:
        return json.dumps(template(rng, c))[: rng.randint(0, 400)]
    if kind == 3:
        return "".join(chr(rng.randint(1, 0x2FFFF)) for _ in range(rng.randint(0, 40)))
    if kind == 4:
        return "x" * rng.choice([0, 1, 4096, 70000])
    if kind == 5:
        return rng.choice(c["photos"]) + "?" + rng.choice(c["photos"])
    return json.dumps({"imagesPath": [c["photos"][0]] * rng.randint(0, 120)})


def malformed(rng):
    return rng.choice([
        "{", "not json", "[]", "{\"object\": 5}", "{\"object\": \"TemplateLoader\"}",
        "{\"object\": \"TemplateLoader\", \"method\": \"LoadWholeData\", \"arg\": 7}",
        "{\"object\": \"TemplateLoader\", \"method\": \"LoadWholeData\", \"arg\": \"\\ud800\"}",
        "{\"object\":\"A\",\"method\":\"B\",\"arg\":\"c\",\"object\":\"D\"}", "\x00\x01\x02",
    ])


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--content", required=True)
    ap.add_argument("--seconds", type=float, required=True)
    ap.add_argument("--rate", type=float, default=20, help="lines a second")
    ap.add_argument("--load-every", type=float, default=8, help="seconds between template loads")
    ap.add_argument("--seed", type=int, default=1)
    a = ap.parse_args()
    rng = random.Random(a.seed)
    c = content_paths(a.content)
    end = time.monotonic() + a.seconds
    next_load = time.monotonic()
    out = sys.stdout
    try:
        while time.monotonic() < end:
            now = time.monotonic()
            if now >= next_load:
                msg = {"object": "TemplateLoader", "method": "LoadWholeData", "arg": json.dumps(template(rng, c))}
                next_load = now + a.load_every
            elif rng.random() < 0.1:
                out.write(malformed(rng) + "\n")
                out.flush()
                time.sleep(1 / a.rate)
                continue
            else:
                msg = {"object": rng.choice(RECEIVERS), "method": rng.choice(METHODS), "arg": hostile_arg(rng, c)}
            out.write(json.dumps(msg) + "\n")
            out.flush()
            time.sleep(1 / a.rate)
    except BrokenPipeError:
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
