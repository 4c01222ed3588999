"""What the browser tests share: headless Chromium through WebDriver, axe-core
(pinned, installed from npm into a directory on first use) and the tally of
checks."""
import json
import os
import shutil
import subprocess

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

AXE_VERSION = "4.14.1"


class Browser_Check:
    def __init__(self, axe_dir):
        self.failures = []
        self.axe = self._axe_script(axe_dir) if axe_dir else None

    @staticmethod
    def _axe_script(axe_dir):
        package = os.path.join(axe_dir, "node_modules", "axe-core")
        installed = None
        if os.path.exists(os.path.join(package, "package.json")):
            installed = json.load(open(os.path.join(package, "package.json")))["version"]
        if installed != AXE_VERSION:
            os.makedirs(axe_dir, exist_ok=True)
            subprocess.run(["npm", "install", "--silent", "--no-audit", "--no-fund", "--prefix", axe_dir,
                            "axe-core@" + AXE_VERSION], check=True)
        return open(os.path.join(package, "axe.min.js"), encoding="utf-8").read()

    def check(self, ok, what):
        print(("ok   " if ok else "FAIL ") + what)
        if not ok:
            self.failures.append(what)

    def accessible(self, driver, what):
        """axe-core's violations of every impact on the page as it stands."""
        if self.axe is None:
            return
        driver.execute_script(self.axe)
        found = driver.execute_async_script(
            "const done = arguments[arguments.length - 1];"
            "axe.run(document).then((r) => done(r.violations.map((v) => v.id + ' (' + v.impact + ', ' +"
            " v.nodes.length + ')')), (e) => done(['axe failed: ' + e]));")
        self.check(not found, "%s: axe-core %s finds no violation %s" % (what, AXE_VERSION, found))

    @staticmethod
    def browser(width=1200, height=1100):
        options = webdriver.ChromeOptions()
        options.binary_location = shutil.which("chromium") or "/usr/bin/chromium"
        for argument in ("--headless=new", "--no-sandbox", "--disable-gpu", "--window-size=%d,%d" % (width, height),
                         "--disable-dev-shm-usage", "--no-first-run"):
            options.add_argument(argument)
        return webdriver.Chrome(service=Service(shutil.which("chromedriver") or "/usr/bin/chromedriver"),
                                options=options)
