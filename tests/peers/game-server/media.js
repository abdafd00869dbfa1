// Short audio files and a playlist for the fake game server, made at test time: each track is a
// mono 8 kHz WAV of a plain tone. Node's standard library only.
"use strict";

const fs = require("node:fs");
const path = require("node:path");

/** The bytes of a WAV file: `seconds` of a sine tone at `frequency` Hz. */
function wavTone(seconds, frequency, sampleRate = 8000) {
  const samples = Math.round(seconds * sampleRate);
  const data = Buffer.alloc(samples * 2);
  for (let i = 0; i < samples; i += 1) {
    const value = Math.round(Math.sin((2 * Math.PI * frequency * i) / sampleRate) * 8000);
    data.writeInt16LE(value, i * 2);
  }
  const header = Buffer.alloc(44);
  header.write("RIFF", 0, "ascii");
  header.writeUInt32LE(36 + data.length, 4);
  header.write("WAVE", 8, "ascii");
  header.write("fmt ", 12, "ascii");
  header.writeUInt32LE(16, 16); // format chunk length
  header.writeUInt16LE(1, 20); // PCM
  header.writeUInt16LE(1, 22); // mono
  header.writeUInt32LE(sampleRate, 24);
  header.writeUInt32LE(sampleRate * 2, 28); // bytes per second
  header.writeUInt16LE(2, 32); // bytes per frame
  header.writeUInt16LE(16, 34); // bits per sample
  header.write("data", 36, "ascii");
  header.writeUInt32LE(data.length, 40);
  return Buffer.concat([header, data]);
}

/**
 * Writes one WAV per track into `dir` and answers the routes that serve them with the playlist
 * at "/api/pomizell/bgm". `tracks`: [{id, name, seconds}]; `headers` go on every answer (CORS for
 * a browser page).
 */
function playlistRoutes(dir, tracks, { playbackMode = "sequential", headers = {} } = {}) {
  const routes = [];
  const entries = tracks.map(({ id, name, seconds }, index) => {
    const file = path.join(dir, `${id}.wav`);
    fs.writeFileSync(file, wavTone(seconds, 330 + 110 * index));
    routes.push({
      method: "GET",
      path: `/bgm/${id}.wav`,
      file,
      headers: { "Content-Type": "audio/wav", ...headers },
    });
    return { id, name, src: `/bgm/${id}.wav`, sortOrder: index + 1 };
  });
  routes.push({
    method: "GET",
    path: "/api/pomizell/bgm",
    json: { playbackMode, revision: "test-playlist", tracks: entries },
    headers,
  });
  return routes;
}

module.exports = { playlistRoutes, wavTone };
