# Set-up and everyday commands. `make run` and `make test` install what the
# build needs from Debian's packages (through sudo when not root), build, and
# run the sample job or the tests.
BUILD      ?= build
BUILD_ASAN ?= build-asan
BUILD_FUZZ ?= build-fuzz
BUILD_TSAN ?= build-tsan
SUDO       := $(shell [ "$$(id -u)" = 0 ] || echo sudo)
JOBS       ?= $(shell nproc)

PACKAGES := cmake ninja-build g++ pkg-config \
  qt6-base-dev qt6-image-formats-plugins libgl-dev \
  libavformat-dev libavcodec-dev libavfilter-dev libavutil-dev libswscale-dev libgif-dev \
  libgtest-dev ffmpeg fonts-dejavu-core fonts-wqy-zenhei \
  xvfb xauth xdg-utils desktop-file-utils groff-base x11-utils xdotool clang libclang-rt-14-dev \
  python3 python3-jsonschema \
  tesseract-ocr \
  fonts-lohit-deva fonts-lohit-beng-bengali fonts-tlwg-loma fonts-sil-abyssinica fonts-symbola

SAMPLE := $(BUILD)/sample/sample.mp4

.PHONY: deps configure build run test test-normal test-asan test-tsan test-fuzz clean

deps:
	@dpkg -s $(PACKAGES) >/dev/null 2>&1 || { $(SUDO) apt-get update && \
	  DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y $(PACKAGES); }

$(BUILD)/build.ninja:
	cmake --preset default

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

$(SAMPLE): tools/make_sample_video.sh
	bash tools/make_sample_video.sh $@

run: build $(SAMPLE)
	QT_QPA_PLATFORM=offscreen $(BUILD)/bin/stillreel /i $(abspath $(SAMPLE)) /m 3x3 /s 213x120 /x
	@echo "Contact sheet written to $(abspath $(BUILD)/sample/sample.jpg)"

test-normal: build
	ctest --preset default

$(BUILD_ASAN)/build.ninja:
	cmake --preset asan

test-asan: deps $(BUILD_ASAN)/build.ninja
	cmake --build $(BUILD_ASAN) -j $(JOBS)
	ctest --preset asan

# ThreadSanitizer over the video layer's tests (its worker threads); about a
# minute, so `make test` runs it too.
$(BUILD_TSAN)/build.ninja:
	cmake --preset tsan

test-tsan: deps $(BUILD_TSAN)/build.ninja
	cmake --build --preset tsan -j $(JOBS)
	ctest --preset tsan

# The fuzz targets (clang's libFuzzer), each run for 30 seconds at the same time.
$(BUILD_FUZZ)/build.ninja:
	cmake --preset fuzz

test-fuzz: deps $(BUILD_FUZZ)/build.ninja
	cmake --build $(BUILD_FUZZ) -j $(JOBS)
	ctest --preset fuzz

test: test-normal test-asan test-tsan test-fuzz

clean:
	rm -rf $(BUILD) $(BUILD_ASAN) $(BUILD_TSAN) $(BUILD_FUZZ)
