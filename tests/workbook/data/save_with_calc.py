#!/usr/bin/python3
"""Open a document in a headless Calc and save it through one of Calc's own export filters.

Used only to remake the committed fixtures (see README.md). --convert-to cannot choose the
sheet that is active on saving; this goes through the Calc API instead, so Calc still writes
every byte of the output.

usage: save_with_calc.py INPUT OUTPUT FILTER [ACTIVE_SHEET]
"""
import os
import subprocess
import sys
import tempfile
import time

import uno
from com.sun.star.beans import PropertyValue


def _property(name, value):
    prop = PropertyValue()
    prop.Name = name
    prop.Value = value
    return prop


def main(source, target, filter_name, active_sheet=None):
    profile = tempfile.mkdtemp(prefix="calc-profile-")
    pipe = "tabulon_fixtures_%d" % os.getpid()
    office = subprocess.Popen(["soffice", "-env:UserInstallation=file://" + profile, "--headless", "--norestore",
                               "--accept=pipe,name=%s;urp;" % pipe])
    try:
        resolver = uno.getComponentContext().ServiceManager.createInstanceWithContext(
            "com.sun.star.bridge.UnoUrlResolver", uno.getComponentContext())
        for _ in range(120):
            try:
                context = resolver.resolve("uno:pipe,name=%s;urp;StarOffice.ComponentContext" % pipe)
                break
            except Exception:
                time.sleep(0.5)
        else:
            raise SystemExit("Calc did not start")
        desktop = context.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", context)
        document = desktop.loadComponentFromURL(uno.systemPathToFileUrl(os.path.abspath(source)), "_blank", 0, ())
        if active_sheet:
            # The export takes the active sheet from the active view, so the frame must be active.
            controller = document.getCurrentController()
            controller.getFrame().activate()
            controller.setActiveSheet(document.Sheets.getByName(active_sheet))
        document.storeToURL(uno.systemPathToFileUrl(os.path.abspath(target)), (_property("FilterName", filter_name),))
        document.close(True)
        try:
            desktop.terminate()
        except Exception:
            pass  # the bridge goes down with the office
    finally:
        office.wait(timeout=60)


if __name__ == "__main__":
    main(*sys.argv[1:])
