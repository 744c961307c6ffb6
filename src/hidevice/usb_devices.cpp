/*
 * Finds the USB keypad or the game pad through udev, reads it on the GUI thread and posts the keys
 * that its decoder gives. There is one InputDevice for each started kind, with one socket notifier
 * for the device's data and another for arrivals. Attach searches the devices that are present and
 * Device_Change takes one that arrives later; both end in Start_Reader. A failed read closes the
 * file, which makes the object ready for the next arrival.
 */
#include "hidevice/usb_devices.h"

#include <libudev.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>
#include <map>
#include <memory>

#include "hidevice/decoders.h"
#include "kiv/toolkit/immortal.h"
#include "kiv/toolkit/toolkit.h"
#include "platform/file.h"
#include "qz/base/trace_log.h"
#include "qz/interpreter/errors.h"

namespace kiv {
namespace {

// The bus, the vendor and the product.
constexpr std::string_view kKeypadId = "0003:00000483:00001000";
constexpr size_t kEventsPerRead = 64;

struct UdevDeleter {
  void operator()(udev* library) const { udev_unref(library); }
  void operator()(udev_device* device) const { udev_device_unref(device); }
  void operator()(udev_enumerate* list) const { udev_enumerate_unref(list); }
  void operator()(udev_monitor* monitor) const { udev_monitor_unref(monitor); }
};

template <typename T>
using UdevPtr = std::unique_ptr<T, UdevDeleter>;

// udev answers null for a missing property, and a string_view must not be made from null.
std::string_view Text_Of(const char* text) { return text != nullptr ? text : ""; }

const char* Subsystem_Of(DeviceKind kind) {
  return kind == DeviceKind::Keypad ? "hidraw" : "input";
}

bool Is_Of_Kind(udev_device* device, DeviceKind kind) {
  if (kind == DeviceKind::GamePad) {
    // A game pad may also have a "js" node with the same property, but its events have another
    // layout; "event5" passes and "js0" does not.
    return Text_Of(udev_device_get_sysname(device)).starts_with("event") &&
           Text_Of(udev_device_get_property_value(device, "ID_INPUT_JOYSTICK")) == "1";
  }
  // The parent belongs to the device and is released with it, so it gets no UdevPtr.
  udev_device* owner = udev_device_get_parent_with_subsystem_devtype(device, "hid", nullptr);
  return owner && Text_Of(udev_device_get_property_value(owner, "HID_ID")) == kKeypadId;
}

class InputDevice {
 public:
  explicit InputDevice(DeviceKind kind) : kind_(kind) {
    QObject::connect(&readable_, &QSocketNotifier::activated, [this] { Read(); });
    QObject::connect(&plugged_, &QSocketNotifier::activated, [this] { Device_Change(); });
    // Watching starts before Attach makes its list, so a device plugged in between the two is not
    // missed. If it shows up in both, Device_Change ignores the second sighting.
    WatchArrivals();
  }

  bool IsAttached() const { return file_.IsOpen(); }

  // Answers what to tell the user.
  RuntimeError Attach() {
    const UdevPtr<udev_enumerate> list(udev_enumerate_new(library_.get()));
    if (!list || udev_enumerate_add_match_subsystem(list.get(), Subsystem_Of(kind_)) < 0 ||
        udev_enumerate_scan_devices(list.get()) < 0) {
      return RuntimeError::DevicesNotListed;
    }
    udev_list_entry* entry = nullptr;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(list.get())) {
      const UdevPtr<udev_device> device(
          udev_device_new_from_syspath(library_.get(), udev_list_entry_get_name(entry)));
      // A device that fits but cannot be opened is passed over, and the search goes on.
      if (device && Is_Of_Kind(device.get(), kind_) && Start_Reader(device.get())) {
        return RuntimeError::None;
      }
    }
    return kind_ == DeviceKind::Keypad ? RuntimeError::KeypadNotFound
                                       : RuntimeError::GamepadNotFound;
  }

 private:
  // Where nobody announces devices, only those that are there already can be used.
  void WatchArrivals() {
    // The "udev" source reports a device after the udev rules have run, when ID_INPUT_JOYSTICK is
    // set; the "kernel" source would be too early.
    monitor_.reset(udev_monitor_new_from_netlink(library_.get(), "udev"));
    if (!monitor_) return;
    // The filter has to be in place before receiving is enabled.
    udev_monitor_filter_add_match_subsystem_devtype(monitor_.get(), Subsystem_Of(kind_), nullptr);
    if (udev_monitor_enable_receiving(monitor_.get()) < 0) return;
    plugged_.setSocket(udev_monitor_get_fd(monitor_.get()));
    // Setting the socket leaves a notifier disabled.
    plugged_.setEnabled(true);
  }

  // A removal shows as a failed read.
  void Device_Change() {
    // Received even when a device is already attached, or the socket would stay readable and the
    // notifier would fire again and again.
    const UdevPtr<udev_device> device(udev_monitor_receive_device(monitor_.get()));
    if (!device || IsAttached() || Text_Of(udev_device_get_action(device.get())) != "add") return;
    if (Is_Of_Kind(device.get(), kind_)) Start_Reader(device.get());
  }

  bool Start_Reader(udev_device* device) {
    if (Failed(file_.Open(Text_Of(udev_device_get_devnode(device)), O_RDONLY | O_NONBLOCK))) {
      Log_Error_Value("Unable to open HID Device. OpenHidDevice Funtions returns an error", 0);
      return false;
    }
    // A new device starts with no held buttons and no pending break prefix from the one before.
    keypad_ = {};
    gamePad_ = {};
    for (const int axis : {ABS_X, ABS_Y}) {
      input_absinfo range{};
      // The range comes with the axis's current value, so a stick that is already pushed is known
      // before its first event.
      if (kind_ == DeviceKind::GamePad && ioctl(file_.Get(), EVIOCGABS(axis), &range) == 0) {
        gamePad_.DescribeAxis(axis, range);
      }
    }
    readable_.setSocket(file_.Get());
    readable_.setEnabled(true);
    return true;
  }

  // One read gives one report, or whole events.
  void Read() {
    std::string bytes(kEventsPerRead * sizeof(input_event), '\0');
    const ssize_t size = read(file_.Get(), bytes.data(), bytes.size());
    if (size > 0) {
      bytes.resize(size);
      Post_Device_Keys(kind_ == DeviceKind::Keypad ? keypad_.DecodeReport(bytes)
                                                   : gamePad_.Decode(bytes));
    } else if (const int error = size == 0 ? ENODEV : errno; error != EAGAIN && error != EINTR) {
      // Disabled before the file closes, since the notifier must not watch a descriptor that is
      // closed or reused. A read of 0 bytes counts as ENODEV, while EAGAIN and EINTR just wait for
      // the next signal. The assigned keys stay, so they work again when the device is plugged
      // back in.
      readable_.setEnabled(false);
      file_.Close();
      Log_Device_Read_Error(Number_Of(Win_Error(error)));
    }
  }

  DeviceKind kind_;
  UdevPtr<udev> library_{udev_new()};
  UdevPtr<udev_monitor> monitor_;
  File file_;
  KeypadDecoder keypad_;
  GamePadDecoder gamePad_;
  // The notifiers come after the file and the monitor, so they are destroyed before the
  // descriptors that they watch are closed.
  QSocketNotifier readable_{QSocketNotifier::Read};
  QSocketNotifier plugged_{QSocketNotifier::Read};
};

auto& Started_Devices() { return Immortal<std::map<DeviceKind, InputDevice>>(); }

}  // namespace

void Start_Usb_Device(DeviceKind kind) {
  if (!Start_Toolkit()) return Show_Error_Text(RuntimeError::DevicesNotListed);
  // An object whose device was lost or never found is still here, and starting it again repeats
  // the search.
  InputDevice& device = Started_Devices().try_emplace(kind, kind).first->second;
  if (device.IsAttached()) return Remove_Device_Keys(kind);
  if (const RuntimeError error = device.Attach(); Failed(error)) Show_Error_Text(error);
}

void Stop_Usb_Device(DeviceKind kind) { Started_Devices().erase(kind); }

}  // namespace kiv
