// The filter's saved state as a host keeps it in a project: saved by one process and loaded by a
// fresh filter in another, which must render the same samples; streams that are not a saved
// state change nothing. Each process runs this program's hidden child test in one mode.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/hosts/dxi/lyrant_dxi_rig.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const void* data, size_t size) {
  std::ofstream out(path, std::ios::binary);
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
}

IStream* StreamOf(const Bytes& bytes) {
  IStream* stream = nullptr;
  if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &stream))) return nullptr;
  ULONG written = 0;
  if (!bytes.empty()) stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written);
  LARGE_INTEGER start{};
  stream->Seek(start, STREAM_SEEK_SET, nullptr);
  return stream;
}

Bytes BytesOf(IStream* stream) {
  STATSTG stat{};
  stream->Stat(&stat, STATFLAG_NONAME);
  Bytes bytes(static_cast<size_t>(stat.cbSize.QuadPart));
  LARGE_INTEGER start{};
  stream->Seek(start, STREAM_SEEK_SET, nullptr);
  ULONG read = 0;
  if (!bytes.empty()) stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read);
  return bytes;
}

IPersistStream* PersistOf(IBaseFilter* filter) {
  IPersistStream* persist = nullptr;
  filter->QueryInterface(IID_IPersistStream, reinterpret_cast<void**>(&persist));
  return persist;
}

Bytes Save(IBaseFilter* filter) {
  IPersistStream* persist = PersistOf(filter);
  IStream* stream = StreamOf({});
  EXPECT_EQ(persist->Save(stream, TRUE), S_OK);
  Bytes bytes = BytesOf(stream);
  ULARGE_INTEGER size{};
  EXPECT_EQ(persist->GetSizeMax(&size), S_OK);
  EXPECT_EQ(size.QuadPart, bytes.size());
  stream->Release();
  persist->Release();
  return bytes;
}

HRESULT Load(IBaseFilter* filter, const Bytes& bytes) {
  IPersistStream* persist = PersistOf(filter);
  IStream* stream = StreamOf(bytes);
  const HRESULT result = persist->Load(stream);
  stream->Release();
  persist->Release();
  return result;
}

// The same notes every time, into a graph of its own.
std::vector<float> Render(IBaseFilter* filter) {
  DxiGraph graph;
  EXPECT_EQ(graph.Build(wave_format(WAVE_FORMAT_IEEE_FLOAT, 2, 44100, 32), filter), S_OK);
  EXPECT_EQ(graph.Connect(), S_OK);
  graph.synth->Start(0);
  graph.Queue({dxi_note_event(0, 0, 60, 100, 6000), dxi_note_event(2000, 0, 67, 90, 6000)});
  graph.control->Run();
  EXPECT_TRUE(graph.Push(24));
  return graph.Output();
}

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// The streams that are no saved state, with what loading each answers.
struct Garbage {
  const char* what;
  Bytes bytes;
  HRESULT answer;
};

std::vector<Garbage> GarbageStreams(const Bytes& saved) {
  Bytes bad_version = saved;
  bad_version[2] = 'x';
  Bytes too_long = Bytes(saved.begin(), saved.begin() + 28);
  too_long[24] = 0xFF;
  too_long[25] = 0xFF;
  Bytes cut = Bytes(saved.begin(), saved.end() - 10);
  Bytes scrambled = saved;
  for (size_t i = 28 + 16; i < scrambled.size(); ++i) scrambled[i] ^= 0x5A;
  Bytes plain_junk = Bytes(saved.begin(), saved.begin() + 24);
  const char junk[] = "<vek-state version=\"3\"><garbage";
  const uint32_t junk_length = sizeof junk - 1;
  plain_junk.insert(plain_junk.end(), reinterpret_cast<const uint8_t*>(&junk_length),
                    reinterpret_cast<const uint8_t*>(&junk_length) + 4);
  plain_junk.insert(plain_junk.end(), junk, junk + junk_length);
  Bytes only_magic = Bytes(saved.begin(), saved.begin() + 24);
  const uint8_t magic[] = {4, 0, 0, 0, 'K', 'I', 'V', 'Z'};
  only_magic.insert(only_magic.end(), magic, magic + sizeof magic);
  return {
      {"empty", {}, static_cast<HRESULT>(0x8004022F)},
      {"version text not a number", bad_version, static_cast<HRESULT>(0x8004022F)},
      {"length beyond the stream", too_long, E_FAIL},
      {"cut short", cut, E_FAIL},
      {"compressed data scrambled", scrambled, S_OK},
      {"plain text not a state", plain_junk, S_OK},
      {"the magic alone", only_magic, S_OK},
  };
}

// One child process: LYRANT_DXI_CHILD names the mode, LYRANT_DXI_STATE and LYRANT_DXI_OUTPUT
// the files.
TEST(LyrantDxiChild, DISABLED_Run) {
  ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
  const std::string mode = Environment("LYRANT_DXI_CHILD");
  const std::string state_file = Environment("LYRANT_DXI_STATE");
  IBaseFilter* filter = nullptr;
  ASSERT_EQ(lyrant_dxi_create(CLSID_LyrantDxiFilter, IID_IBaseFilter,
                              reinterpret_cast<void**>(&filter)),
            S_OK);
  if (mode == "save") {
    const Bytes saved = Save(filter);
    WriteFile(state_file, saved.data(), saved.size());
  } else if (mode == "program") {
    // A program change from the host's events, applied by the filter's timer, then saved.
    DxiGraph graph;
    ASSERT_EQ(graph.Build(wave_format(WAVE_FORMAT_IEEE_FLOAT, 2, 44100, 32), filter), S_OK);
    ASSERT_EQ(graph.Connect(), S_OK);
    graph.synth->Start(0);
    graph.Queue({dxi_program_event(0, 0, 3)});
    graph.control->Run();
    ASSERT_TRUE(graph.Push(2));
    graph.TearDown();
    dxi_pump_messages(300);
    const Bytes saved = Save(filter);
    WriteFile(state_file, saved.data(), saved.size());
  } else if (mode == "resave") {
    // Loaded and saved again: the state comes back byte for byte.
    ASSERT_EQ(Load(filter, ReadFile(state_file)), S_OK);
    const Bytes saved = Save(filter);
    WriteFile(Environment("LYRANT_DXI_OUTPUT"), saved.data(), saved.size());
  } else if (mode == "load") {
    ASSERT_EQ(Load(filter, ReadFile(state_file)), S_OK);
  } else if (mode == "garbage") {
    for (const Garbage& garbage : GarbageStreams(ReadFile(state_file))) {
      EXPECT_EQ(Load(filter, garbage.bytes), garbage.answer) << garbage.what;
    }
  }
  if (mode == "save" || mode == "load" || mode == "garbage") {
    const std::vector<float> output = Render(filter);
    WriteFile(Environment("LYRANT_DXI_OUTPUT"), output.data(), output.size() * sizeof(float));
  }
  filter->Release();
  CoUninitialize();
}

std::string TempPath(const std::string& name) {
  char folder[MAX_PATH] = {};
  GetTempPathA(sizeof folder, folder);
  return std::string(folder) + "lyrant-dxi-" + std::to_string(GetCurrentProcessId()) + "-" + name;
}

// Runs the child test in a fresh process; its output file's bytes.
Bytes RunChild(const std::string& mode, const std::string& state, const std::string& output) {
  SetEnvironmentVariableA("LYRANT_DXI_CHILD", mode.c_str());
  SetEnvironmentVariableA("LYRANT_DXI_STATE", state.c_str());
  SetEnvironmentVariableA("LYRANT_DXI_OUTPUT", output.c_str());
  // The child's results are its files: it inherits no handle, so that nothing Wine starts for
  // it can hold a pipe of ours open.
  char program[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, program, sizeof program);
  std::string line = std::string("\"") + program +
                     "\" --gtest_also_run_disabled_tests --gtest_filter=LyrantDxiChild.DISABLED_Run";
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process)) {
    ADD_FAILURE() << "cannot start " << program;
    return {};
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD exit_code = 1;
  GetExitCodeProcess(process.hProcess, &exit_code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  EXPECT_EQ(exit_code, 0u) << mode;
  return ReadFile(output);
}

TEST(LyrantDxiStateTest, AStateSavedInOneProcessRendersTheSameSamplesLoadedInAnother) {
  const std::string state = TempPath("state.bin");
  const std::string program_state = TempPath("program-state.bin");
  const Bytes saved_then_rendered = RunChild("save", state, TempPath("a.raw"));
  const Bytes loaded_then_rendered = RunChild("load", state, TempPath("b.raw"));
  ASSERT_FALSE(saved_then_rendered.empty());
  EXPECT_TRUE(saved_then_rendered == loaded_then_rendered);

  // The layout a host's project keeps: the version text, the length, the compressed state.
  const Bytes saved = ReadFile(state);
  ASSERT_GT(saved.size(), 28u + 16u);
  const std::u16string version(reinterpret_cast<const char16_t*>(saved.data()), 12);
  EXPECT_EQ(version, u"00000000000 ");
  uint32_t length = 0;
  std::memcpy(&length, &saved[24], 4);
  EXPECT_EQ(length + 28u, saved.size());
  EXPECT_EQ(std::string(saved.begin() + 28, saved.begin() + 32), "KIVZ");

  // A program change the host played is part of the state and comes back with it.
  RunChild("program", program_state, TempPath("unused.raw"));
  EXPECT_TRUE(ReadFile(program_state) != saved);
  EXPECT_TRUE(RunChild("resave", program_state, TempPath("c.raw")) == ReadFile(program_state));
  EXPECT_TRUE(RunChild("load", program_state, TempPath("d.raw")) ==
              RunChild("load", program_state, TempPath("f.raw")));

  // Streams that are no saved state leave the filter as it was.
  EXPECT_TRUE(RunChild("garbage", state, TempPath("e.raw")) == saved_then_rendered);
  for (const char* name : {"state.bin", "program-state.bin",  "a.raw", "b.raw", "c.raw", "d.raw",
                           "e.raw", "f.raw", "unused.raw"}) {
    DeleteFileA(TempPath(name).c_str());
  }
}

}  // namespace
