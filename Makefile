# Front door of the build: `make demo` and `make test` work from a fresh clone.
BUILD     ?= build
BUILDTYPE ?= RelWithDebInfo
JOBS      ?= $(shell nproc)
KEYFILE   := $(BUILD)/etc/harlo.key

.PHONY: all deps configure build key test demo clean

all: build

deps:
	@scripts/install-deps

$(BUILD)/build.ninja: | deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILDTYPE)

configure: $(BUILD)/build.ninja

build: deps configure key
	cmake --build $(BUILD) -j $(JOBS)

key:
	@scripts/make-key $(KEYFILE)

test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS) --timeout 600

demo: build
	@scripts/demo $(BUILD)

clean:
	rm -rf $(BUILD)
