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
  libavformat-dev libavcodec-dev libavfilter-dev libavutil-dev libswscale-dev \
  libgtest-dev ffmpeg fonts-dejavu-core fonts-wqy-zenhei \
  xvfb xauth xdg-utils desktop-file-utils groff-base x11-utils xdotool clang libclang-rt-14-dev \
  python3 python3-jsonschema \
  debhelper dpkg-dev lintian appstream bash-completion zsh \
  nlohmann-json3-dev \
  metacity libxcb1-dev \
  chromium nodejs \
  tesseract-ocr \
  fonts-lohit-deva fonts-lohit-beng-bengali fonts-tlwg-loma fonts-sil-abyssinica fonts-symbola \
  libwebp-dev
# npm for the browser test's packages, unless the installed Node.js brings its
# own (NodeSource's does, and conflicts with Debian's npm).
PACKAGES += $(if $(shell command -v npm 2>/dev/null),,npm)

SAMPLE := $(BUILD)/sample/sample.mp4

# The Debian package is built from a copy of the tree under $(BUILD)/package,
# so that neither the build nor the .deb lands beside the work tree.
VERSION      = $(shell dpkg-parsechangelog -l debian/changelog -S Version)
PACKAGE_DIR  = $(BUILD)/package
DEB          = $(PACKAGE_DIR)/stillreel_$(VERSION)_$(shell dpkg --print-architecture).deb

.PHONY: deps configure build run test test-normal test-asan test-tsan test-fuzz package test-package clean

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

# `make package`: the .deb, built with debhelper in Release, without tests.
package: deps
	rm -rf $(PACKAGE_DIR) && mkdir -p $(PACKAGE_DIR)/stillreel-$(VERSION)
	cp -a CMakeLists.txt CMakePresets.json LICENSE README.md cmake data debian src \
	  $(PACKAGE_DIR)/stillreel-$(VERSION)/
	cd $(PACKAGE_DIR)/stillreel-$(VERSION) && \
	  DEB_BUILD_OPTIONS="parallel=$(JOBS)" dpkg-buildpackage -b -us -uc
	@echo "Package written to $(abspath $(DEB))"

# Installs the package into this machine (its missing dependencies through
# apt), runs the installed program and lintian on the package, and removes it.
test-package: package $(SAMPLE)
	$(SUDO) dpkg -i $(DEB) || DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get -f install -y
	bash tests/package/check_package.sh $(DEB) $(abspath $(SAMPLE)); status=$$?; \
	  $(SUDO) dpkg -r stillreel; exit $$status

test: test-normal test-package test-asan test-tsan test-fuzz

clean:
	rm -rf $(BUILD) $(BUILD_ASAN) $(BUILD_TSAN) $(BUILD_FUZZ)
